BUILD ?= build
JOBS ?= $(shell nproc)
WERROR ?= $(if $(CI),ON,OFF)
# CI builds the fuzz targets as part of make test, so that a broken fuzz build fails it.
FUZZ_BUILD ?= $(if $(CI),ON,OFF)
# No debug information in the everyday build: with it the build folder passes 5 GB and fills a
# small CI disk; make sanitize and make fuzz keep it for their stack traces.
OPT_FLAGS = -O2 -DNDEBUG

.PHONY: deps configure build run test bench fuzz fuzz-build sanitize tsan clean

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="$(OPT_FLAGS)" \
		-DCMAKE_C_FLAGS_RELEASE="$(OPT_FLAGS)" -DKALVEX_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/app/kalvex $(ARGS)

test: build $(if $(filter ON,$(FUZZ_BUILD)),fuzz-build)
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) --target benches -j $(JOBS)
	for b in $(BUILD)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; QT_QPA_PLATFORM=offscreen $$b; done

# The fuzz targets only, with the system's clang, in a folder of their own: built
# without debug information for make test, with it for make fuzz's stack traces.
FUZZ_CONFIGURE = cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DKALVEX_FUZZ=ON \
	-DKALVEX_WERROR=$(WERROR)
fuzz-build: deps
	$(FUZZ_CONFIGURE) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O0" -DCMAKE_C_FLAGS_RELEASE="-O0"
	cmake --build $(BUILD)-fuzz --target fuzzers -j $(JOBS)

fuzz: deps
	$(FUZZ_CONFIGURE) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)-fuzz --target fuzzers -j $(JOBS)
	@failed=""; for f in $(BUILD)-fuzz/fuzz/fuzz_*; do [ -f "$$f" ] && [ -x "$$f" ] || continue; \
		name=$$(basename $$f | sed 's/^fuzz_//'); mkdir -p $(BUILD)-fuzz/corpus/$$name $(BUILD)-fuzz/crashes/$$name; \
		$$f -max_total_time=60 -artifact_prefix=$(BUILD)-fuzz/crashes/$$name/ $(BUILD)-fuzz/corpus/$$name fuzz/corpus/$$name \
			|| failed="$$failed $$name"; done; \
	if [ -n "$$failed" ]; then echo "fuzzers that found something:$$failed (inputs in $(BUILD)-fuzz/crashes/)"; exit 1; fi

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer, in a folder of its own.
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/sanitizers/lsan.supp:print_suppressions=0
sanitize: deps
	cmake -S . -B $(BUILD)-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVEX_SANITIZE=ON -DKALVEX_WERROR=$(WERROR)
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	cd $(BUILD)-sanitize && QT_QPA_PLATFORM=offscreen $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

# The suites with threads of their own (or beside Qt's), built with ThreadSanitizer in a
# folder of their own and each run whole. Qt is not built with it, so what Qt does is not
# looked at; a report fails the run.
TSAN_SUITES = test_audio test_localplayer test_slimproto test_covers test_browse_models test_browse test_startup \
	test_dialogs test_requests test_server test_net test_nowplaying
TSAN_ENV = TSAN_OPTIONS=ignore_noninstrumented_modules=1:halt_on_error=0:exitcode=66:second_deadlock_stack=1:suppressions=$(CURDIR)/scripts/sanitizers/tsan.supp
tsan: deps
	cmake -S . -B $(BUILD)-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
		-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DKALVEX_TSAN=ON -DKALVEX_WERROR=$(WERROR)
	cmake --build $(BUILD)-tsan --target $(TSAN_SUITES) -j $(JOBS)
	cd $(BUILD)-tsan && QT_QPA_PLATFORM=offscreen $(TSAN_ENV) ctest --output-on-failure -j $(JOBS) \
		-R '^($(shell echo $(TSAN_SUITES) | tr ' ' '|'))\.whole$$'

clean:
	rm -rf $(BUILD) $(BUILD)-fuzz $(BUILD)-sanitize $(BUILD)-tsan
