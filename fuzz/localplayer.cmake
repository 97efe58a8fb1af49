# The local player's server frames, its FLAC and Ogg Vorbis readers and the
# FFmpeg input (stream parser and decode stage) under libFuzzer; the seed
# corpora are fuzz/corpus/<name>.
foreach(entry localplayer_frames:LocalPlayerFrames flac_reader:FlacReader ogg_reader:OggReader audio_parser:AudioParser)
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 name)
  list(GET parts 1 file)
  kalvex_add_fuzzer(fuzz_${name} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${file}FuzzEntry.cpp LIBS player platform_audio)
endforeach()
