/*
 * Checks how an installed Node.js is found: version parsing, the version floor, remote-looking
 * paths, nvm folders and PATH. The nvm tests build a fake tree of version folders and alias files,
 * where the binaries are empty and the folder name supplies the version. The PATH tests use small
 * shell scripts instead, because those candidates are judged by running them.
 */
#include <gtest/gtest.h>

#include "env/node_discovery.hpp"
#include "scratch_dir.hpp"

using namespace plinthwick::env;
namespace fs = std::filesystem;

TEST(ParseSemver, ReadsOnlyPlainNumbers) {
    struct Case {
        const char* text;
        Version expected;
    };
    // Missing parts become 0, as in "v18". In "v20.19.1-rc.1" the third part is "1-rc", not a
    // plain number, so it also becomes 0. Outer blanks, repeated "v" and a leading "+" are
    // accepted, while 4294967296, one past the largest unsigned 32-bit value, reads as 0.
    const Case cases[] = {
        {"v22.3.1", {22, 3, 1}}, {"v18", {18, 0, 0}},        {"v20.19.1-rc.1", {20, 19, 0}},
        {"abc", {0, 0, 0}},      {" vv1.+2.3\n", {1, 2, 3}}, {"4294967296.1.1", {0, 1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_semver(c.text), c.expected) << c.text;
    // The floor itself passes, 20.18.9 falls just short, and a higher major passes even with a
    // lower minor.
    EXPECT_TRUE(meets_version_floor({20, 19, 0}));
    EXPECT_FALSE(meets_version_floor({20, 18, 9}));
    EXPECT_TRUE(meets_version_floor({21, 0, 0}));
}

TEST(PathLooksRemote, CoversMountsAndSyncedFolders) {
    EXPECT_TRUE(path_looks_remote("/Volumes/x/node"));
    EXPECT_TRUE(path_looks_remote("/media/usb/node"));
    EXPECT_TRUE(path_looks_remote("/run/user/1000/gvfs/smb/node"));
    EXPECT_TRUE(path_looks_remote("/home/u/Library/CloudStorage/node"));
    EXPECT_FALSE(path_looks_remote("/usr/local/bin/node"));
}

namespace {

// Builds versions/node/<version>/bin/node and alias/<name> below a scratch nvm folder. Without a
// path argument the inputs carry no PATH, so a result has to come from the nvm tree.
struct NvmFixture {
    test_support::ScratchDir dir;
    fs::path nvm() const { return dir.path() / "nvm"; }
    fs::path install(const std::string& version) const {
        return dir.write("nvm/versions/node/" + version + "/bin/node", "", true);
    }
    void alias(const std::string& name, const std::string& target) const {
        dir.write("nvm/alias/" + name, target + "\n");
    }
    DetectionInputs inputs(std::optional<std::string> path = std::nullopt) const {
        return DetectionInputs{dir.path() / "home", nvm(), std::move(path), dir.path() / "own"};
    }
};

}  // namespace

TEST(NvmNodes, PutsTheDefaultFirstAndTheRestByVersion) {
    NvmFixture nvm;
    for (auto v : {"v18.20.4", "v20.11.1", "v20.19.2", "v22.3.0"}) nvm.install(v);
    // The alias "20" names a major version and must select v20.19.2 over v20.11.1. The others
    // follow from newest to oldest: v22.3.0, v20.11.1, v18.20.4.
    nvm.alias("default", "20");
    auto nodes = nvm_nodes(nvm.nvm());
    ASSERT_EQ(nodes.size(), 4u);
    // Going up twice from v20.19.2/bin/node reaches the version folder.
    EXPECT_EQ(nodes[0].parent_path().parent_path().filename(), "v20.19.2");
    EXPECT_EQ(nodes[1].parent_path().parent_path().filename(), "v22.3.0");
    EXPECT_EQ(nodes[3].parent_path().parent_path().filename(), "v18.20.4");
    // Found without running anything: the fake binaries are empty files.
    EXPECT_EQ(find_detected_node(nvm.inputs()), nodes[0]);
}

TEST(NvmNodes, FollowsAliasesAndSkipsADefaultBelowTheFloor) {
    NvmFixture nvm;
    auto old = nvm.install("v18.20.4");
    auto recent = nvm.install("v22.3.0");
    // default leads to lts/hydrogen and from there to v18.20.4. nvm_default_node reports that
    // version as it stands; the floor is applied later, by find_detected_node, which moves on to
    // v22.3.0.
    nvm.alias("default", "lts/hydrogen");
    nvm.alias("lts/hydrogen", "v18.20.4");
    EXPECT_EQ(nvm_default_node(nvm.nvm()), old);
    EXPECT_EQ(find_detected_node(nvm.inputs()), recent);
}

TEST(NvmDefault, StopsAfterSixAliasHops) {
    NvmFixture nvm;
    nvm.install("v6.0.0");
    auto seventh = nvm.install("v7.0.0");
    nvm.alias("default", "a1");
    // a1 to a5 each name the next alias and a6 names v7.0.0, so six lookups after default reach
    // the version. a7 lies beyond that point and is not needed.
    for (int hop = 1; hop <= 7; ++hop) {
        nvm.alias("a" + std::to_string(hop), hop == 6 ? "v7.0.0" : "a" + std::to_string(hop + 1));
    }
    EXPECT_EQ(nvm_default_node(nvm.nvm()), seventh);
}

TEST(FindDetectedNode, ProbesAtMostSixBinaries) {
    NvmFixture fixture;
    std::string path;
    for (int i = 0; i < 8; ++i) {
        std::string folder = "bin" + std::to_string(i);
        // The first seven scripts succeed but print no version; the eighth would qualify. The
        // probe limit is used up before bin7 is reached, so nothing is found.
        std::string body = i == 7 ? "#!/bin/sh\necho v22.0.0\n" : "#!/bin/sh\nexit 0\n";
        fixture.dir.write(folder + "/node", body, true);
        path += (i ? ":" : "") + (fixture.dir.path() / folder).string();
    }
    EXPECT_EQ(find_detected_node(fixture.inputs(path)), std::nullopt);
}

TEST(FindDetectedNode, RejectsAFailingProbeAndAcceptsAGoodOne) {
    NvmFixture fixture;
    // Prints an acceptable version but exits with 1, so the output must not count.
    fixture.dir.write("a/node", "#!/bin/sh\necho v20.19.0\nexit 1\n", true);
    auto good = fixture.dir.write("b/node", "#!/bin/sh\necho v20.19.0\n", true);
    // This folder is passed as the private runtime in inputs(). It comes first in PATH with the
    // highest version, yet it must not be reported as a detected system Node.
    fixture.dir.write("own/bin/node", "#!/bin/sh\necho v24.0.0\n", true);
    std::string path = (fixture.dir.path() / "own/bin").string() + ":" + (fixture.dir.path() / "a").string() + ":" +
                       (fixture.dir.path() / "b").string();
    EXPECT_EQ(find_detected_node(fixture.inputs(path)), good);
}
