// Where covers are fetched: the cover edge, the server's resized covers, the
// image proxy (escaped) and the addresses left as they are.
#include "ZVCoverAddresses.h"

#include <gtest/gtest.h>

namespace {
// One device and the cover edge expected for it, in pixels.
struct SizeCase {
    bool pad;
    double scale;
    int size;
};

// An address, the circumstances it is looked up in, and the address the cover should be fetched
// from.
struct AddressCase {
    const char* name;
    const char* address;
    bool dontScale;
    bool onlineService;  // the loader's server is the online service
    // When false, the context's prefix is left unset, and addresses that would go through the
    // proxy are expected back unchanged.
    bool proxyKnown;
    bool local;          // the address's host is on the local network
    const char* expected;
};
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

// Ends in "u=", so the escaped address is simply appended. It must match what proxyPrefix builds
// for the host and an edge of 150, which is checked below.
const char* kProxy = "http://web.example/public/imageproxy?w=150&mode=o&u=";

// The rows show which rule wins. An address marked as not to be scaled stays as it is. On the
// server's own host the size goes in before the extension, image.jpg becoming image_150x150_f.jpg,
// even when a proxy is known, but only for the name endings or the marker shown. A host elsewhere
// goes through the proxy if there is one, unless it is local.
const AddressCase kAddresses[] = {
    {"AsItIsWhenNotScaled", "http://192.168.1.5:9000/a/image.jpg", true, false, true, false, "http://192.168.1.5:9000/a/image.jpg"},
    {"ServerHostSuffix", "http://192.168.1.5:9000/a/image.jpg", false, false, true, false,
     "http://192.168.1.5:9000/a/image_150x150_f.jpg"},
    {"ServerHostCoverPng", "http://192.168.1.5:9000/music/7/cover.png", false, false, false, false,
     "http://192.168.1.5:9000/music/7/cover_150x150_f.png"},
    {"ServerHostResizeMarkerOnly", "http://192.168.1.5:9000/x/a{resizeParams}.png", false, false, false, false,
     "http://192.168.1.5:9000/x/a_150x150_f.png"},
    {"ServerHostNoSuffix", "http://192.168.1.5:9000/x/a.gif", false, false, false, false, "http://192.168.1.5:9000/x/a.gif"},
    {"OnlineServiceHostIsNotResized", "http://192.168.1.5:9000/a/image.jpg", false, true, false, false,
     "http://192.168.1.5:9000/a/image.jpg"},
    {"RemoteWithoutProxy", "http://radio.example/logo.png?x=1&y=2", false, false, false, false,
     "http://radio.example/logo.png?x=1&y=2"},
    // Every reserved character is escaped: nothing of the address reaches the proxy's own query.
    {"RemoteThroughProxy", "http://radio.example/logo.png?x=1&y=2#f", false, false, true, false,
     "http://web.example/public/imageproxy?w=150&mode=o&u=http%3A%2F%2Fradio.example%2Flogo.png%3Fx%3D1%26y%3D2%23f"},
    {"RemoteUtf8ThroughProxy", "http://radio.example/\xc3\xa9t\xc3\xa9 1.png", false, false, true, false,
     "http://web.example/public/imageproxy?w=150&mode=o&u=http%3A%2F%2Fradio.example%2F%C3%A9t%C3%A9%201.png"},
    {"LocalHostNeverThroughProxy", "http://nas.local/logo.png", false, false, true, true, "http://nas.local/logo.png"},
};
}

TEST(CoverAddresses, CoverEdge)
{
    // Without pad the edge is 75 times the scale, cut to a whole number: 1.5 gives 112.5 and so
    // 112. A scale of 0 counts as 1 and gives 75. With pad the edge is 150 at both scales.
    const SizeCase cases[] = {{true, 1, 150}, {true, 2, 150}, {false, 1, 75}, {false, 2, 150}, {false, 1.5, 112}, {false, 0, 75}};
    for (const SizeCase& c : cases)
        EXPECT_EQ(ZVCoverAddresses::coverSize(c.pad, c.scale), c.size) << c.pad << " " << c.scale;
}

TEST(CoverAddresses, AlbumCoverAndProxyPrefix)
{
    // The path carries no extension, unlike the resized addresses in the table, which keep theirs.
    EXPECT_EQ(ZVCoverAddresses::albumCoverPath(QStringLiteral("1234"), 75), QStringLiteral("/music/1234/cover_75x75_f"));
    EXPECT_EQ(ZVCoverAddresses::proxyPrefix(QStringLiteral("web.example"), 150), QString::fromUtf8(kProxy));
}

class CoverAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(CoverAddressTest, FetchedFrom)
{
    const AddressCase& c = GetParam();
    ZVCoverAddresses::AddressContext context;
    context.serverBase = QUrl(QStringLiteral("http://192.168.1.5:9000/"));
    context.serverIsOnlineService = c.onlineService;
    if (c.proxyKnown)
        context.proxyPrefix = QString::fromUtf8(kProxy);
    const bool local = c.local;
    // Stands in for the network lookup and answers the same for any host, which keeps the result
    // independent of the machine the test runs on. The flag is copied into the lambda.
    context.isOnSubnet = [local](const QString&) { return local; };
    context.size = 150;
    // The size is fixed at 150 above, so every resized name in the table reads 150x150, and the
    // prefix asks for w=150.
    EXPECT_EQ(ZVCoverAddresses::addressCoverURL(QString::fromUtf8(c.address), c.dontScale, context), QString::fromUtf8(c.expected));
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Addresses, CoverAddressTest, ::testing::ValuesIn(kAddresses),
                         [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });
