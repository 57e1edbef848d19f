// Remote sync from scripts against a TLS loopback server over temp folders: newest-first starts, shared
// and renamed content, wrong hashes, resumed Temp files, cancel, progress texts, mounting, loading,
// erasing (also during a transfer), damaged manifests, refused names and the missing service host.
#include "tests/scriptapi/ScriptApiFixture.h"

#include "app/platform/Platform.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/DirectoryZip.h"
#include "filesys/FileSysBase.h"
#include "foundation/DCArray.h"
#include "foundation/Md5.h"
#include "foundation/ThreadPool.h"
#include "net/HttpLayer.h"
#include "net/SyncFsManager.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"
#include "net/SteamServices.h"
#include "platform/SteamClient.h"
#include "tests/filesys/ZipWriting.h"
#include "tests/net/FakeSteamClient.h"
#include "tests/net/LoopbackHttpServer.h"
#include "tests/support/InodeFlags.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

using ::testing::ElementsAre;

namespace {

// How long a sync may take before a test gives up on it. Generous: a sanitizer build on a busy machine
// moves a manifest of tens of megabytes through the loopback server and the parser several times slower
// than a release one, and no test waits for a sync that never ends.
constexpr auto kSyncPatience = std::chrono::seconds(60);

std::string Md5Of(const std::string& bytes) {
    return std::string(Md5HexDigest(bytes.data(), bytes.size()).View());
}

const std::string kHarbour = "harbour lamps: 2\n";
const std::string kLighthouse = "the lighthouse keeps its light\n";

struct SyncEntry {
    std::string mName;
    std::string mContent;
    std::string mPath; // on the server
};

class SyncFsFunctions : public cvtest::ScriptApiTest {
protected:
    SyncFsFunctions() : mIdentity(cvtest::TestTlsIdentity::Make()), mServer(&mIdentity) {
        std::filesystem::create_directories(mTemp.Path() + "/save");
        std::filesystem::create_directories(mTemp.Path() + "/pack");
        mpSave = new DirectoryWin32(String(mTemp.Path() + "/save"), true);
        mpPack = new DirectoryWin32(String(mTemp.Path() + "/pack"), true);
        mFs.SetLocation(FileSysBase::eLocation_Save, mpSave);
        mFs.SetLocation(FileSysBase::eLocation_Pack, mpPack);
        mFs.AddDirectory(mpPack, false);
        Platform::HttpSettings settings = Platform::GetHttpSettings();
        mSavedSettings = settings;
        settings.mSyncHost = String("127.0.0.1:" + std::to_string(mServer.Port()));
        settings.mExtraCaFile = String(mTemp.WriteFile("ca.pem", mIdentity.mCertificatePem));
        Platform::SetHttpSettings(settings);
        CreateDefaultThreadPool();
        HttpInitialize();
        SyncFs::Manager::Get().CreateFolders();
        Eval("function done(ok) Log('done ' .. tostring(ok)) end "
             "function progress(p) Log('p ' .. p) end "
             "function doneA(ok) Log('A ' .. tostring(ok)) end "
             "function doneB(ok) Log('B ' .. tostring(ok)) end "
             "function doneC(ok) Log('C ' .. tostring(ok)) end");
    }
    ~SyncFsFunctions() override {
        SyncFs::Manager::Get().Reset();
        ThreadPool::DestroyDefault();
        Platform::SetHttpSettings(mSavedSettings);
        mFs.SetLocation(FileSysBase::eLocation_RemoteSync, nullptr);
        mFs.SetLocation(FileSysBase::eLocation_Save, nullptr);
        mFs.SetLocation(FileSysBase::eLocation_Pack, nullptr);
        for (int i = mFs.GetDirectoryCount() - 1; i >= 0; --i)
            mFs.RemoveDirectory(mFs.GetDirectory(i));
        delete mpSave;
        delete mpPack;
    }

    // The manifest of the name, with its entries' content served under their paths.
    void Serve(const std::string& name, const std::vector<SyncEntry>& entries, const std::string& etag) {
        ServeManifestText(name, ServeEntries(entries), etag);
    }
    // The entries' content served under their paths; answers the manifest text that lists them.
    std::string ServeEntries(const std::vector<SyncEntry>& entries) {
        std::string json = "{\"fsk\": \"k1\", /* comments are allowed */ \"objects\": [";
        for (size_t i = 0; i < entries.size(); ++i) {
            const SyncEntry& e = entries[i];
            json += std::string(i ? "," : "") + "{\"name\": \"" + e.mName + "\", \"url\": \"" +
                    mServer.Url(e.mPath) + "\", \"md5\": \"" + Md5Of(e.mContent) +
                    "\", \"content-length\": " + std::to_string(e.mContent.size()) + "}";
            mServer.Respond(e.mPath, cvtest::ScriptedResponse{200, {}, e.mContent, true});
        }
        json += "]}";
        return json;
    }
    void ServeManifestText(const std::string& name, const std::string& json, const std::string& etag) {
        mServer.Respond("/1/" + name + ".json",
                        cvtest::ScriptedResponse{200, {"ETag: \"" + etag + "\""}, json});
    }

    // "SyncFsAsync('harbour', 'done')" running on a file whose server answers only after a long pause,
    // long enough to act on the transfer meanwhile; false when it is not running.
    bool StartSlowSync() {
        Serve("harbour", {{"a.txt", kHarbour, "/c/a"}}, "v1");
        mServer.Respond("/c/a", [](const cvtest::RecordedRequest&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            return cvtest::ScriptedResponse{200, {}, kHarbour};
        });
        Eval("SyncFsAsync('harbour', 'done')");
        SyncFs::Manager::Get().Update();
        return SyncFs::Manager::Get().IsRunning();
    }
    // Frames (the sync manager's step, then the script host's) until the condition holds.
    template <class Condition> bool SyncFramesUntil(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + kSyncPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition())
                return true;
            SyncFs::Manager::Get().Update();
            RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    }
    bool SyncAndWait(const std::string& call) {
        const size_t before = Log().size();
        Eval(call);
        return SyncFramesUntil([&] {
            for (size_t i = before; i < Log().size(); ++i)
                if (Log()[i].rfind("done ", 0) == 0)
                    return true;
            return false;
        });
    }
    // The last "done" line without its frame.
    static std::string LastDone() {
        for (size_t i = Log().size(); i-- > 0;)
            if (Log()[i].rfind("done ", 0) == 0)
                return Log()[i].substr(0, Log()[i].find('@'));
        return std::string();
    }
    // Every logged line without its frame.
    static std::vector<std::string> LogWithoutFrames() {
        std::vector<std::string> lines;
        for (const std::string& line : Log())
            lines.push_back(line.substr(0, line.find('@')));
        return lines;
    }
    // "harbour" syncs with the given completion function, its one content answered slowly; true once
    // its manifest was asked for, so the content transfer is the one running.
    bool StartSlowSync(const std::string& doneFunction) {
        Serve("harbour", {{"a.txt", kHarbour, "/c/a"}}, "v1");
        mServer.Respond("/c/a", [](const cvtest::RecordedRequest&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            return cvtest::ScriptedResponse{200, {}, kHarbour};
        });
        Eval("SyncFsAsync('harbour', '" + doneFunction + "')");
        SyncFs::Manager::Get().Update();
        return SyncFramesUntil([&] { return RequestsTo("/1/harbour.json") == 1; });
    }
    size_t RequestsTo(const std::string& path) const {
        size_t n = 0;
        for (const cvtest::RecordedRequest& r : mServer.Requests())
            n += r.mTarget == path;
        return n;
    }
    std::string SyncPath(const std::string& relative) const {
        return mTemp.Path() + "/save/SyncFs/" + relative;
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(SyncPath(relative)); }
    std::string Read(const std::string& relative) const { return mTemp.ReadFile("save/SyncFs/" + relative); }

    cvtest::TempDir mTemp;
    FileSysBase mFs{FileSysBase::WorkerMode::Manual};
    DirectoryWin32* mpSave = nullptr;
    DirectoryWin32* mpPack = nullptr;
    cvtest::TestTlsIdentity mIdentity;
    cvtest::NoProxyScope mNoProxy;
    cvtest::LoopbackHttpServer mServer;
    Platform::HttpSettings mSavedSettings;
};

} // namespace

// A sync without mounting installs the files and both manifest forms settle (the downloaded one becomes
// the installed one); the engine does not see the files until a refresh mounts them.
TEST_F(SyncFsFunctions, RefreshMountsAndAsyncDoesNot) {
    Serve("harbour", {{"harbour.txt", kHarbour, "/c/h"}, {"maps/light.txt", kLighthouse, "/c/l"}}, "v1");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    EXPECT_EQ(LastDone(), "done true");
    EXPECT_EQ(Read("Data/harbour/harbour.txt"), kHarbour);
    EXPECT_EQ(Read("Data/harbour/maps/light.txt"), kLighthouse);
    EXPECT_TRUE(Exists("Meta/harbour.json"));
    EXPECT_FALSE(Exists("Meta/harbour.updated.json"));
    EXPECT_FALSE(mFs.ExistFile("harbour.txt"));
    // The manifest request names the engine but carries neither user agent nor credentials.
    const cvtest::RecordedRequest manifest = mServer.Requests().front();
    EXPECT_EQ(manifest.mTarget, "/1/harbour.json");
    EXPECT_FALSE(manifest.HasHeader("User-Agent"));
    EXPECT_FALSE(manifest.HasHeader("Authorization"));
    EXPECT_EQ(manifest.Header("X-CVG-user"), "0");

    Serve("docks", {{"docks.txt", kLighthouse, "/c/d"}}, "d1");
    ASSERT_TRUE(SyncAndWait("SyncFsRefreshAsync('docks', 'done')"));
    EXPECT_EQ(LastDone(), "done true");
    EXPECT_TRUE(mFs.ExistFile("docks.txt"));
    EXPECT_FALSE(mFs.ExistFile("harbour.txt"));
}

// Three requests of one frame start newest first, one after the other.
TEST_F(SyncFsFunctions, NewestFirst) {
    for (const char* name : {"a", "b", "c"})
        Serve(name, {{std::string(name) + ".txt", kHarbour + name, std::string("/c/") + name}}, "e");
    Eval("SyncFsAsync('a', 'doneA') SyncFsAsync('b', 'doneB') SyncFsAsync('c', 'doneC')");
    ASSERT_TRUE(SyncFramesUntil([] { return Log().size() == 3; }));
    EXPECT_THAT(LogWithoutFrames(), ElementsAre("C true", "B true", "A true"));
    std::vector<std::string> manifests;
    for (const cvtest::RecordedRequest& r : mServer.Requests())
        if (r.mTarget.rfind("/1/", 0) == 0)
            manifests.push_back(r.mTarget);
    EXPECT_THAT(manifests, ElementsAre("/1/c.json", "/1/b.json", "/1/a.json"));
}

// Two names of one content: one download; the later entry gets a copy, the earlier the moved file. A
// later manifest that renames the content parks and places it without downloading it again.
TEST_F(SyncFsFunctions, SharedAndRenamedContent) {
    Serve("harbour", {{"a.txt", kHarbour, "/c/a"}, {"b.txt", kHarbour, "/c/b"}}, "v1");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    EXPECT_EQ(LastDone(), "done true");
    EXPECT_EQ(RequestsTo("/c/a") + RequestsTo("/c/b"), 1u);
    EXPECT_EQ(Read("Data/harbour/a.txt"), kHarbour);
    EXPECT_EQ(Read("Data/harbour/b.txt"), kHarbour);
    EXPECT_FALSE(Exists("Temp/" + Md5Of(kHarbour)));

    Serve("harbour", {{"renamed.txt", kHarbour, "/c/r"}}, "v2");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    EXPECT_EQ(LastDone(), "done true");
    EXPECT_EQ(RequestsTo("/c/r"), 0u);
    EXPECT_EQ(Read("Data/harbour/renamed.txt"), kHarbour);
    EXPECT_FALSE(Exists("Data/harbour/a.txt"));
    EXPECT_FALSE(Exists("Data/harbour/b.txt"));
    // The second manifest request asked with the first one's ETag.
    EXPECT_EQ(mServer.Requests()[2].Header("If-None-Match"), "\"v1\"");
}

// Content whose hash is wrong is fetched once more and the run fails; a right second answer succeeds.
TEST_F(SyncFsFunctions, WrongHashRetriesOnce) {
    Serve("harbour", {{"a.txt", kHarbour, "/c/a"}}, "v1");
    mServer.Respond("/c/a", cvtest::ScriptedResponse{200, {}, "harbour lamps: 3\n", true});
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    EXPECT_EQ(LastDone(), "done false");
    EXPECT_EQ(RequestsTo("/c/a"), 2u);
    EXPECT_FALSE(Exists("Data/harbour/a.txt"));
    EXPECT_FALSE(Exists("Temp/" + Md5Of(kHarbour)));

    std::atomic<int> calls{0};
    mServer.Respond("/c/a", [&](const cvtest::RecordedRequest&) {
        return cvtest::ScriptedResponse{200, {}, calls++ == 0 ? std::string("harbour lamps: 3\n") : kHarbour};
    });
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    EXPECT_EQ(LastDone(), "done true");
    EXPECT_EQ(Read("Data/harbour/a.txt"), kHarbour);
}

// A partial Temp file is resumed from its end, and progress texts tell the run's fraction.
TEST_F(SyncFsFunctions, ResumeAndProgress) {
    const std::string big(300, 'w');
    const std::string small(100, 's');
    Serve("harbour", {{"small.bin", small, "/c/s"}, {"big.bin", big, "/c/b"}}, "v1");
    mTemp.WriteFile("save/SyncFs/Temp/" + Md5Of(big), big.substr(0, 120));
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done', 'progress')"));
    EXPECT_EQ(LastDone(), "done true");
    EXPECT_EQ(Read("Data/harbour/big.bin"), big);
    for (const cvtest::RecordedRequest& r : mServer.Requests()) {
        if (r.mTarget == "/c/b") {
            EXPECT_EQ(r.Header("Range"), "bytes=120-");
        }
    }
    std::vector<std::string> progress;
    for (const std::string& line : Log())
        if (line.rfind("p ", 0) == 0)
            progress.push_back(line.substr(0, line.find('@')));
    // After the first file: 100 of 400 bytes.
    EXPECT_THAT(progress, ::testing::Contains("p 0.250000"));
    for (const std::string& line : progress)
        EXPECT_EQ(line.size(), 10u) << line;
}

// A cancelled transfer gives done(false); the content stays partial for a later run.
TEST_F(SyncFsFunctions, CancelGivesDoneFalse) {
    ASSERT_TRUE(StartSlowSync());
    Eval("SyncFsCancel()");
    ASSERT_TRUE(SyncFramesUntil([] { return !Log().empty(); }));
    EXPECT_EQ(LastDone(), "done false");
    EXPECT_FALSE(Exists("Data/harbour/a.txt"));
}

// A refused request queued after the cancel is no request: the transfer it followed stays cancelled.
TEST_F(SyncFsFunctions, RefusedRequestKeepsTheCancel) {
    ASSERT_TRUE(StartSlowSync());
    Eval("SyncFsCancel() SyncFsAsync('../harbour', 'doneA')");
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);
    ASSERT_TRUE(SyncFramesUntil([] { return Log().size() >= 2; }));
    EXPECT_THAT(LogWithoutFrames(), ::testing::ElementsAre("done false", "A false"));
    EXPECT_FALSE(Exists("Data/harbour/a.txt"));
}

// "SyncFsLoad" of a synced file system adds its folder once; of an unsynced one, nothing.
TEST_F(SyncFsFunctions, LoadTwiceAddsOneFolder) {
    Serve("harbour", {{"harbour.txt", kHarbour, "/c/h"}}, "v1");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    const int before = mFs.GetDirectoryCount();
    Eval("SyncFsLoad('harbour') SyncFsLoad('harbour') SyncFsLoad('nothing')");
    EXPECT_EQ(mFs.GetDirectoryCount(), before + 1);
    EXPECT_TRUE(mFs.ExistFile("harbour.txt"));
    EXPECT_TRUE(SyncFs::Manager::Get().IsAvailable(String("harbour"), true));
    EXPECT_FALSE(SyncFs::Manager::Get().IsAvailable(String("nothing"), true));
}

// Erasing removes the local copy and both manifests, and the engine stops seeing the files.
TEST_F(SyncFsFunctions, EraseRemovesCopyAndManifests) {
    Serve("harbour", {{"harbour.txt", kHarbour, "/c/h"}}, "v1");
    ASSERT_TRUE(SyncAndWait("SyncFsRefreshAsync('harbour', 'done')"));
    ASSERT_TRUE(mFs.ExistFile("harbour.txt"));
    mTemp.WriteFile("save/SyncFs/Meta/harbour.updated.json", "{}");
    Eval("SyncFsErase('harbour')");
    EXPECT_FALSE(Exists("Data/harbour/harbour.txt"));
    EXPECT_FALSE(Exists("Meta/harbour.json"));
    EXPECT_FALSE(Exists("Meta/harbour.updated.json"));
    EXPECT_FALSE(mFs.ExistFile("harbour.txt"));
    EXPECT_FALSE(SyncFs::Manager::Get().IsAvailable(String("harbour"), true));
}

// A name ending in ".updated" (any case) is refused: its installed manifest, Meta/x.updated.json, is where
// the manifest downloaded for "x" waits for its commit, so a sync or an erase of "x" would overwrite or
// delete it. The refusal is reported, answers false on the next frame and asks the server nothing.
TEST_F(SyncFsFunctions, NamesEndingInUpdatedAreRefused) {
    Serve("harbour.updated", {{"old.txt", kHarbour, "/c/o"}}, "u1");
    TakeReports("ScriptError");
    Eval("SyncFsAsync('harbour.updated', 'done') SyncFsRefreshAsync('Harbour.UPDATED', 'done')");
    EXPECT_EQ(TakeReports("ScriptError").size(), 2u);
    SyncFs::Manager::Get().Update();
    RunFrames(1);
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0].substr(0, Log()[0].find('@')), "done false");
    EXPECT_EQ(Log()[1].substr(0, Log()[1].find('@')), "done false");
    EXPECT_TRUE(mServer.Requests().empty());
    EXPECT_FALSE(Exists("Meta/harbour.updated.json"));
    EXPECT_FALSE(Exists("Data/harbour.updated/old.txt"));
}

// Erasing during a transfer waits for the job before its file system goes; the request ends as false.
TEST_F(SyncFsFunctions, EraseDuringTransferWaits) {
    ASSERT_TRUE(StartSlowSync("done"));
    Eval("SyncFsErase('harbour')");
    EXPECT_FALSE(SyncFs::Manager::Get().IsRunning());
    EXPECT_FALSE(SyncFs::Manager::Get().HasFileSystem(String("harbour")));
    ASSERT_TRUE(SyncFramesUntil([] { return !Log().empty(); }));
    EXPECT_EQ(LastDone(), "done false");
    EXPECT_FALSE(Exists("Data/harbour/a.txt"));
    EXPECT_FALSE(Exists("Meta/harbour.json"));
}

// Erasing while the manifest is on its way does not wait for the server: the manifest transfer stops at
// its next progress report, as content transfers do, so a server that answers late (or trickles its
// answer) cannot hold the game still.
TEST_F(SyncFsFunctions, EraseDuringManifestTransferDoesNotWaitForTheServer) {
    const auto answered = std::make_shared<std::atomic<bool>>(false);
    mServer.Respond("/1/harbour.json", [answered](const cvtest::RecordedRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(4000));
        answered->store(true);
        return cvtest::ScriptedResponse{200, {}, "{\"objects\": []}"};
    });
    Eval("SyncFsAsync('harbour', 'done')");
    SyncFs::Manager::Get().Update();
    ASSERT_TRUE(SyncFramesUntil([&] { return RequestsTo("/1/harbour.json") == 1; }));
    Eval("SyncFsErase('harbour')");
    EXPECT_FALSE(answered->load());
    EXPECT_FALSE(SyncFs::Manager::Get().IsRunning());
    ASSERT_TRUE(SyncFramesUntil([] { return !Log().empty(); }));
    EXPECT_EQ(LastDone(), "done false");
}

// The quiet second fetch of content whose hash was wrong also hears the cancel: an erase meanwhile does
// not wait for the server's answer.
TEST_F(SyncFsFunctions, EraseDuringTheSecondFetchDoesNotWaitForTheServer) {
    Serve("harbour", {{"a.txt", kHarbour, "/c/a"}}, "v1");
    const auto calls = std::make_shared<std::atomic<int>>(0);
    const auto answered = std::make_shared<std::atomic<bool>>(false);
    mServer.Respond("/c/a", [calls, answered](const cvtest::RecordedRequest&) {
        if ((*calls)++ == 0)
            return cvtest::ScriptedResponse{200, {}, "harbour lamps: 3\n"};
        std::this_thread::sleep_for(std::chrono::milliseconds(4000));
        answered->store(true);
        return cvtest::ScriptedResponse{200, {}, kHarbour};
    });
    Eval("SyncFsAsync('harbour', 'done')");
    SyncFs::Manager::Get().Update();
    ASSERT_TRUE(SyncFramesUntil([&] { return RequestsTo("/c/a") == 2; }));
    Eval("SyncFsErase('harbour')");
    EXPECT_FALSE(answered->load());
    ASSERT_TRUE(SyncFramesUntil([] { return !Log().empty(); }));
    EXPECT_EQ(LastDone(), "done false");
    EXPECT_FALSE(Exists("Data/harbour/a.txt"));
}

// Erasing a file system whose sync is running stops only that sync: a request queued behind it still
// downloads its content afterwards.
TEST_F(SyncFsFunctions, EraseDuringTransferLeavesQueuedRequestsUncancelled) {
    Serve("quay", {{"q.txt", kLighthouse, "/c/q"}}, "v1");
    ASSERT_TRUE(StartSlowSync("doneA"));
    Eval("SyncFsAsync('quay', 'doneB')");
    Eval("SyncFsErase('harbour')");
    ASSERT_TRUE(SyncFramesUntil([] { return Log().size() == 2; }));
    EXPECT_THAT(LogWithoutFrames(), ElementsAre("A false", "B true"));
    EXPECT_EQ(Read("Data/quay/q.txt"), kLighthouse);
}

// Damaged manifests install nothing, ask for no content and write nothing outside Data/<name>/.
TEST_F(SyncFsFunctions, DamagedManifestsInstallNothing) {
    const std::string md5 = Md5Of(kHarbour);
    const std::string url = mServer.Url("/c/a");
    mServer.Respond("/c/a", cvtest::ScriptedResponse{200, {}, kHarbour});
    const std::string entry =
        "\", \"url\": \"" + url + "\", \"md5\": \"" + md5 + "\", \"content-length\": 17}]}";
    const std::vector<std::string> damaged = {
        "{\"objects\": [{\"name\": \"../escape.txt" + entry,
        "{\"objects\": [{\"name\": \"/tmp/escape.txt" + entry,
        "{\"objects\": [{\"name\": \"sub/../../escape.txt" + entry,
        "{\"objects\": [{\"name\": \"C:escape.txt" + entry,
        "{\"objects\": [{\"name\": \"a.txt\", \"url\": \"" + url + "\", \"md5\": \"not-a-hash\"}]}",
        "{\"objects\": [{\"name\": \"a.txt\", \"url\": \"" + url + "\", \"md5\": \"" + md5 +
            "\", \"content-length\": 4294967313}]}",
        "{\"objects\": [{\"name\": \"a.txt\", \"url\": \"" + url,
        std::string(200, '[') + std::string(200, ']'),
    };
    for (const std::string& text : damaged) {
        ServeManifestText("harbour", text, "v1");
        ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')")) << text;
        EXPECT_EQ(LastDone(), "done false") << text;
    }
    EXPECT_EQ(RequestsTo("/c/a"), 0u);
    EXPECT_FALSE(Exists("Data/escape.txt"));
    EXPECT_FALSE(Exists("escape.txt"));
    EXPECT_FALSE(std::filesystem::exists(mTemp.Path() + "/save/escape.txt"));
    EXPECT_FALSE(Exists("Meta/harbour.json"));
}

// A manifest answer that is no object listing objects ("null", "[]" or an error object from a
// misconfigured endpoint) is no manifest: the installed copy and its manifest stay and the sync reports
// false, instead of every file being deleted and the empty copy reported complete.
TEST_F(SyncFsFunctions, AnswerThatIsNoManifestKeepsTheInstalledCopy) {
    Serve("harbour", {{"a.txt", kHarbour, "/c/a"}}, "v1");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    ASSERT_EQ(LastDone(), "done true");
    const std::string installed = Read("Meta/harbour.json");
    for (const char* answer : {"null", "[]", "{\"error\": \"not found\"}"}) {
        ServeManifestText("harbour", answer, "v2");
        ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')")) << answer;
        EXPECT_EQ(LastDone(), "done false") << answer;
        EXPECT_EQ(Read("Data/harbour/a.txt"), kHarbour) << answer;
        EXPECT_EQ(Read("Meta/harbour.json"), installed) << answer;
    }
    EXPECT_TRUE(SyncFs::Manager::Get().IsAvailable(String("harbour"), true));
}

// Without a service host, or with a refused name, done(false) comes on the next frame and no request is
// made.
TEST_F(SyncFsFunctions, RequestsThatCannotStart) {
    Platform::HttpSettings settings = Platform::GetHttpSettings();
    settings.mSyncHost = String();
    Platform::SetHttpSettings(settings);
    Eval("SyncFsAsync('harbour', 'done')");
    SyncFs::Manager::Get().Update();
    EXPECT_TRUE(Log().empty());
    RunFrames(1);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].substr(0, Log()[0].find('@')), "done false");

    settings.mSyncHost = String("127.0.0.1:" + std::to_string(mServer.Port()));
    Platform::SetHttpSettings(settings);
    TakeReports("ScriptError");
    Eval("SyncFsRefreshAsync('../harbour', 'done') SyncFsErase('..') SyncFsLoad('a/b')");
    EXPECT_EQ(TakeReports("ScriptError").size(), 3u);
    SyncFs::Manager::Get().Update();
    RunFrames(1);
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[1].substr(0, Log()[1].find('@')), "done false");
    EXPECT_TRUE(mServer.Requests().empty());
}

// An install that failed is tried again by the next sync: the manifest it failed with is asked for
// anew, not answered "not modified", so the copy becomes whole once the obstacle is gone.
TEST_F(SyncFsFunctions, FailedInstallIsRepairedByTheNextSync) {
    Serve("harbour", {{"a.txt", kHarbour, "/c/a"}}, "v1");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    ASSERT_EQ(LastDone(), "done true");

    const std::string v2 = ServeEntries({{"a.txt", kHarbour, "/c/a"}, {"sub/b.txt", kLighthouse, "/c/b"}});
    mServer.Respond("/1/harbour.json", [v2](const cvtest::RecordedRequest& r) {
        if (r.Header("If-None-Match") == "\"v2\"")
            return cvtest::ScriptedResponse{304, {"ETag: \"v2\""}, ""};
        return cvtest::ScriptedResponse{200, {"ETag: \"v2\""}, v2};
    });
    // A file where the new entry needs a folder: the install fails.
    mTemp.WriteFile("save/SyncFs/Data/harbour/sub", "in the way");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    ASSERT_EQ(LastDone(), "done false");

    std::filesystem::remove(SyncPath("Data/harbour/sub"));
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    EXPECT_EQ(LastDone(), "done true");
    EXPECT_EQ(Read("Data/harbour/sub/b.txt"), kLighthouse);
    EXPECT_EQ(Read("Data/harbour/a.txt"), kHarbour);
}

// A new manifest that cannot be moved into place leaves the installed one: after a restart the copy is
// still the earlier one and ready (not fetched again from nothing), and the next sync fetches only the
// new file.
TEST_F(SyncFsFunctions, ManifestThatCannotBeMovedKeepsTheInstalledOne) {
    Serve("harbour", {{"a.txt", kHarbour, "/c/a"}}, "v1");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    ASSERT_EQ(LastDone(), "done true");
    const std::string v1 = Read("Meta/harbour.json");

    Serve("harbour", {{"a.txt", kHarbour, "/c/a"}, {"b.txt", kLighthouse, "/c/b"}}, "v2");
    // The new manifest is on the disk by the time its files are fetched: from then on it cannot move.
    std::unique_ptr<cvtest::ImmutableEntry> stuck;
    std::atomic<bool> stuckSet{false};
    mServer.Respond("/c/b", [&](const cvtest::RecordedRequest&) {
        stuck = std::make_unique<cvtest::ImmutableEntry>(SyncPath("Meta/harbour.updated.json"));
        stuckSet = stuck->IsSet();
        return cvtest::ScriptedResponse{200, {}, kLighthouse};
    });
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    if (!stuckSet)
        GTEST_SKIP() << "files cannot be made immutable here";
    EXPECT_EQ(Read("Meta/harbour.json"), v1);
    stuck.reset();
    mServer.Respond("/c/b", cvtest::ScriptedResponse{200, {}, kLighthouse, true});

    SyncFs::Manager::Get().Reset();
    SyncFs::Manager::Get().CreateFolders();
    Eval("SyncFsLoad('harbour')");
    EXPECT_TRUE(mFs.ExistFile("a.txt"));
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    EXPECT_EQ(LastDone(), "done true");
    EXPECT_EQ(RequestsTo("/c/a"), 1u);
    EXPECT_EQ(Read("Data/harbour/b.txt"), kLighthouse);
}

// Names that differ only in case reach the same folder and manifests, so they are one file system:
// erasing "Harbour" erases the loaded "harbour", which no longer reports a copy it has lost, and a later
// sync under either spelling installs it again.
TEST_F(SyncFsFunctions, NamesDifferingInCaseAreOneFileSystem) {
    Serve("harbour", {{"a.txt", kHarbour, "/c/a"}}, "v1");
    ASSERT_TRUE(SyncAndWait("SyncFsRefreshAsync('harbour', 'done')"));
    ASSERT_EQ(LastDone(), "done true");
    ASSERT_TRUE(mFs.ExistFile("a.txt"));
    Eval("SyncFsErase('Harbour')");
    EXPECT_FALSE(Exists("Data/harbour/a.txt"));
    EXPECT_FALSE(Exists("Meta/harbour.json"));
    EXPECT_FALSE(SyncFs::Manager::Get().HasFileSystem(String("harbour")));
    EXPECT_FALSE(SyncFs::Manager::Get().IsAvailable(String("harbour"), false));
    EXPECT_FALSE(mFs.ExistFile("a.txt"));

    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    EXPECT_EQ(LastDone(), "done true");
    EXPECT_EQ(Read("Data/harbour/a.txt"), kHarbour);
    EXPECT_TRUE(SyncFs::Manager::Get().IsAvailable(String("HARBOUR"), false));
}

// A script inside a synced archive is never loaded: the archive mounts, its other files are found, but
// the script loader refuses the remote-sync folder.
TEST_F(SyncFsFunctions, ScriptInSyncedArchiveDoesNotLoad) {
    const std::string zipPath = mTemp.Path() + "/built.zip";
    ASSERT_TRUE(cvtest::WriteZipFile(zipPath, {{"synced.lua", "return 'from a synced archive'", true, ""},
                                               {"synced.txt", "text from a synced archive", true, ""}}));
    const std::string zip = mTemp.ReadFile("built.zip");
    FileSys_Directory::SetMountKinds(&DirectoryZip::kMountKind, 1);
    Serve("harbour", {{"content.zip", zip, "/c/z"}}, "v1");
    ASSERT_TRUE(SyncAndWait("SyncFsRefreshAsync('harbour', 'done')"));
    EXPECT_EQ(LastDone(), "done true");
    EXPECT_TRUE(mFs.ExistFile("synced.txt"));
    lua_State* const state = ScriptManager::GetState();
    EXPECT_EQ(ScriptManager::LoadFile(state, "synced.lua"), ScriptManager::kStatusNoFile);
    const char* const message = lua_tostring(state, -1);
    EXPECT_THAT(std::string(message ? message : ""), ::testing::HasSubstr("user-writable"));
    lua_settop(state, 0);
    Eval("SyncFsErase('harbour')");
    FileSys_Directory::SetMountKinds(nullptr, 0);
}

// Kept as the service expects: an empty first manifest is installed but reports false, and an unchanged
// manifest answered with 304 reports false while the copy stays ready.
TEST_F(SyncFsFunctions, EmptyFirstManifestAndNotModified) {
    ServeManifestText("empty", "{\"objects\": []}", "e1");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('empty', 'done')"));
    EXPECT_EQ(LastDone(), "done false");
    EXPECT_TRUE(Exists("Meta/empty.json"));
    EXPECT_TRUE(SyncFs::Manager::Get().IsAvailable(String("empty"), false));

    Serve("harbour", {{"harbour.txt", kHarbour, "/c/h"}}, "v1");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    EXPECT_EQ(LastDone(), "done true");
    mServer.Respond("/1/harbour.json", [](const cvtest::RecordedRequest& request) {
        return request.Header("If-None-Match") == "\"v1\"" ? cvtest::ScriptedResponse{304, {}, ""}
                                                           : cvtest::ScriptedResponse{500, {}, "no tag"};
    });
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    EXPECT_EQ(LastDone(), "done false");
    EXPECT_EQ(RequestsTo("/c/h"), 1u);
    EXPECT_EQ(Read("Data/harbour/harbour.txt"), kHarbour);
    EXPECT_TRUE(SyncFs::Manager::Get().IsAvailable(String("harbour"), false));
}

// A new file system over old folders: without an installed manifest every file goes; a damaged installed
// manifest is deleted from Meta (a same-named file in the data folder stays) and counts as absent.
TEST_F(SyncFsFunctions, LocalCopyReconciled) {
    SyncFs::Manager::Get().Reset();
    mTemp.WriteFile("save/SyncFs/Data/bare/old.txt", "left from before");
    mTemp.WriteFile("save/SyncFs/Data/broken/broken.json", "a file of the game");
    mTemp.WriteFile("save/SyncFs/Meta/broken.json", "{\"objects\": [");
    SyncFs::Manager::Get().CreateFolders();
    EXPECT_FALSE(SyncFs::Manager::Get().IsAvailable(String("bare"), false));
    EXPECT_FALSE(Exists("Data/bare/old.txt"));
    EXPECT_FALSE(SyncFs::Manager::Get().IsAvailable(String("broken"), true));
    EXPECT_FALSE(Exists("Meta/broken.json"));
    EXPECT_TRUE(Exists("Data/broken/broken.json"));

    // A copy whose file was changed on the disk is not ready and mounts nothing.
    Serve("harbour", {{"harbour.txt", kHarbour, "/c/h"}}, "v1");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    SyncFs::Manager::Get().Reset();
    mTemp.WriteFile("save/SyncFs/Data/harbour/harbour.txt", "harbour lamps: 9\n");
    SyncFs::Manager::Get().CreateFolders();
    EXPECT_TRUE(SyncFs::Manager::Get().IsAvailable(String("harbour"), true));
    const int before = mFs.GetDirectoryCount();
    Eval("SyncFsLoad('harbour')");
    EXPECT_EQ(mFs.GetDirectoryCount(), before);
    EXPECT_FALSE(mFs.ExistFile("harbour.txt"));
}

// The boot list loads the names that begin with the project name, and only those.
TEST_F(SyncFsFunctions, BootListByProjectName) {
    Serve("harbour-1", {{"harbour.txt", kHarbour, "/c/h"}}, "v1");
    Serve("docks", {{"docks.txt", kLighthouse, "/c/d"}}, "d1");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour-1', 'done')"));
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('docks', 'done')"));
    SyncFs::Manager::Get().Reset();
    SyncFs::Manager::Get().CreateFolders();
    DCArray<String> names;
    names.PushBack(String("harbour-1"));
    names.PushBack(String("docks"));
    names.PushBack(String("harbour/.."));
    SyncFs::Manager::Get().LoadWithPrefix(names, String("harbour"));
    EXPECT_TRUE(mFs.ExistFile("harbour.txt"));
    EXPECT_FALSE(mFs.ExistFile("docks.txt"));
}

// A file that the installed manifest lists under a new name is placed under it when the file system is
// made, and a later sync that keeps the content installs it again without downloading it.
TEST_F(SyncFsFunctions, RenamedAtStartThenSynced) {
    Serve("harbour", {{"a.txt", kHarbour, "/c/a"}}, "v1");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    SyncFs::Manager::Get().Reset();
    mTemp.WriteFile("save/SyncFs/Meta/harbour.json",
                    "{\"objects\": [{\"name\": \"renamed.txt\", \"md5\": \"" + Md5Of(kHarbour) +
                        "\", \"content-length\": 17}]}");
    SyncFs::Manager::Get().CreateFolders();
    EXPECT_TRUE(SyncFs::Manager::Get().IsAvailable(String("harbour"), false));
    EXPECT_EQ(Read("Data/harbour/renamed.txt"), kHarbour);
    EXPECT_FALSE(Exists("Data/harbour/a.txt"));

    Serve("harbour", {{"renamed.txt", kHarbour, "/c/r"}, {"more.txt", kLighthouse, "/c/m"}}, "v2");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    EXPECT_EQ(LastDone(), "done true");
    EXPECT_EQ(RequestsTo("/c/r"), 0u);
    EXPECT_EQ(Read("Data/harbour/renamed.txt"), kHarbour);
    EXPECT_EQ(Read("Data/harbour/more.txt"), kLighthouse);
}

// A name holding query, fragment and escape marks asks for its own manifest, percent-encoded, and syncs
// into its own folder; no request leaves with the name cut at the '?'.
TEST_F(SyncFsFunctions, NameWithUrlMarksIsEncoded) {
    const std::string json = "{\"fsk\": \"k1\", \"objects\": [{\"name\": \"h.txt\", \"url\": \"" +
                             mServer.Url("/c/h") + "\", \"md5\": \"" + Md5Of(kHarbour) +
                             "\", \"content-length\": 17}]}";
    mServer.Respond("/1/a%3Fb%23c%25%20d.json", cvtest::ScriptedResponse{200, {"ETag: \"e1\""}, json});
    mServer.Respond("/c/h", cvtest::ScriptedResponse{200, {}, kHarbour, true});
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('a?b#c% d', 'done')"));
    EXPECT_EQ(LastDone(), "done true");
    ASSERT_FALSE(mServer.Requests().empty());
    EXPECT_EQ(mServer.Requests().front().mTarget, "/1/a%3Fb%23c%25%20d.json");
    EXPECT_EQ(RequestsTo("/1/a"), 0u);
    EXPECT_EQ(Read("Data/a?b#c% d/h.txt"), kHarbour);
}

// A copy whose files lie in sub-folders is still ready when the file system is made again: each file is
// hashed where it lies, so neither is it deleted nor does a same-named file at the top stand in for it.
TEST_F(SyncFsFunctions, FilesInSubFoldersSurviveARestart) {
    Serve("harbour", {{"maps/light.txt", kLighthouse, "/c/l"}, {"lamps/a.txt", kHarbour, "/c/a"}}, "v1");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    ASSERT_EQ(LastDone(), "done true");
    SyncFs::Manager::Get().Reset();
    mTemp.WriteFile("save/SyncFs/Data/harbour/lamps/a.txt", "damaged");
    mTemp.WriteFile("save/SyncFs/Data/harbour/a.txt", kHarbour);
    SyncFs::Manager::Get().CreateFolders();
    EXPECT_TRUE(SyncFs::Manager::Get().IsAvailable(String("harbour"), false));
    EXPECT_EQ(Read("Data/harbour/maps/light.txt"), kLighthouse);
    // The damaged file went; the top-level file of the right content took its place.
    EXPECT_EQ(Read("Data/harbour/lamps/a.txt"), kHarbour);
    EXPECT_FALSE(Exists("Data/harbour/a.txt"));
}

// A restart (the manager reset, its folders made again) drops the requests queued before it: none starts
// against the new state and none answers, as the running one does not.
TEST_F(SyncFsFunctions, RestartDropsQueuedRequests) {
    ASSERT_TRUE(StartSlowSync("doneA"));
    Serve("docks", {{"docks.txt", kLighthouse, "/c/d"}}, "d1");
    Eval("SyncFsAsync('docks', 'doneB')");
    EXPECT_EQ(SyncFs::Manager::Get().GetQueuedCount(), 1);
    SyncFs::Manager::Get().Reset();
    SyncFs::Manager::Get().CreateFolders();
    EXPECT_EQ(SyncFs::Manager::Get().GetQueuedCount(), 0);
    for (int i = 0; i < 20; ++i) {
        SyncFs::Manager::Get().Update();
        RunFrames(1);
    }
    EXPECT_FALSE(SyncFs::Manager::Get().IsRunning());
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(RequestsTo("/1/docks.json"), 0u);
    EXPECT_FALSE(Exists("Data/docks/docks.txt"));
}

// With the online-service client running, the manifest request still names the user 0; the content
// requests carry the client's user id.
TEST_F(SyncFsFunctions, ManifestRequestNamesUserZeroWithTheClient) {
    auto client = std::make_unique<cvtest::FakeSteamClient>();
    client->mSteamId = 76561198000000042ull;
    platform::InstallSteamClient(std::move(client));
    SteamCreateRecord();
    SteamRunFrame();
    ASSERT_TRUE(SteamIsRunning());
    Serve("harbour", {{"harbour.txt", kHarbour, "/c/h"}}, "v1");
    const bool synced = SyncAndWait("SyncFsAsync('harbour', 'done')");
    SteamShutdown();
    platform::InstallSteamClient(nullptr);
    ASSERT_TRUE(synced);
    EXPECT_EQ(LastDone(), "done true");
    for (const cvtest::RecordedRequest& r : mServer.Requests()) {
        if (r.mTarget == "/1/harbour.json") {
            EXPECT_EQ(r.Header("X-CVG-user"), "0");
        }
        if (r.mTarget == "/c/h") {
            EXPECT_EQ(r.Header("X-CVG-user"), "76561198000000042");
        }
    }
    EXPECT_EQ(RequestsTo("/1/harbour.json"), 1u);
    EXPECT_EQ(RequestsTo("/c/h"), 1u);
}

// Content downloads of a sync that began before a service handed out an authorization carry it, not the
// launcher's login their lines were built with.
TEST_F(SyncFsFunctions, ContentRequestsCarryAnAuthorizationHandedOutMeanwhile) {
    Platform::HttpSettings settings = Platform::GetHttpSettings();
    settings.mServiceHosts = String("127.0.0.1");
    Platform::SetHttpSettings(settings);
    const std::string json = ServeEntries({{"harbour.txt", kHarbour, "/c/h"}});
    // A login of the scripts ends while the manifest is on its way.
    mServer.Respond("/1/harbour.json", [json](const cvtest::RecordedRequest&) {
        HttpSetStoredAuthorization(String("token-9"));
        return cvtest::ScriptedResponse{200, {}, json};
    });
    const bool synced = SyncAndWait("SyncFsAsync('harbour', 'done')");
    HttpSetStoredAuthorization(String());
    ASSERT_TRUE(synced);
    EXPECT_EQ(LastDone(), "done true");
    ASSERT_EQ(RequestsTo("/c/h"), 1u);
    for (const cvtest::RecordedRequest& r : mServer.Requests()) {
        if (r.mTarget == "/1/harbour.json") {
            EXPECT_FALSE(r.HasHeader("Authorization"));
        }
        if (r.mTarget == "/c/h") {
            EXPECT_EQ(r.Header("Authorization"), "token-9");
        }
    }
}

// A Temp file left by another file system's broken-off run (a partial download of shared content) never
// replaces an installed file of that content when a later manifest keeps it.
TEST_F(SyncFsFunctions, PartialTempFileNeverReplacesAnInstalledOne) {
    Serve("harbour", {{"lamps.txt", kLighthouse, "/c/l"}}, "v1");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    ASSERT_EQ(LastDone(), "done true");
    mTemp.WriteFile("save/SyncFs/Temp/" + Md5Of(kLighthouse), kLighthouse.substr(0, 9));
    Serve("harbour", {{"lamps.txt", kLighthouse, "/c/l"}, {"more.txt", kHarbour, "/c/m"}}, "v2");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    EXPECT_EQ(LastDone(), "done true");
    EXPECT_EQ(RequestsTo("/c/l"), 1u);
    EXPECT_EQ(Read("Data/harbour/lamps.txt"), kLighthouse);
    EXPECT_EQ(Read("Data/harbour/more.txt"), kHarbour);
}

// The user's folder is in the search list and its lookups go into its sub-folders, but not into the
// service's: a synced copy is seen once it is loaded, a partial download in Temp and the manifests never.
TEST_F(SyncFsFunctions, UserFolderLookupsStayOutOfTheServiceFolders) {
    mFs.AddDirectory(mpSave, false);
    mTemp.WriteFile("save/own.txt", "the player's own file");
    mTemp.WriteFile("save/SyncFs/Temp/0123456789abcdef0123456789abcdef", "partial");
    Serve("harbour", {{"harbour.txt", kHarbour, "/c/h"}}, "v1");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    EXPECT_EQ(LastDone(), "done true");
    EXPECT_TRUE(mFs.ExistFile("own.txt"));
    EXPECT_FALSE(mFs.ExistFile("harbour.txt"));
    EXPECT_FALSE(mFs.ExistFile("harbour.json"));
    EXPECT_FALSE(mFs.ExistFile("0123456789abcdef0123456789abcdef"));
    Eval("SyncFsLoad('harbour')");
    EXPECT_TRUE(mFs.ExistFile("harbour.txt"));
    EXPECT_FALSE(mFs.ExistFile("harbour.json"));

    // Made again over the same folders (a restart), the service still works and stays out of sight.
    SyncFs::Manager::Get().CreateFolders();
    Serve("harbour", {{"harbour.txt", kHarbour, "/c/h"}, {"more.txt", kLighthouse, "/c/m"}}, "v2");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    EXPECT_EQ(LastDone(), "done true");
    EXPECT_EQ(Read("Data/harbour/more.txt"), kLighthouse);
    EXPECT_FALSE(mFs.ExistFile("harbour.json"));
}

// Installing again over a copy with a sub-folder leaves the data folder with that sub-folder once, so
// that lookups and archive mounting see each of its files once.
TEST_F(SyncFsFunctions, ReinstallKeepsOneFolderObjectPerSubFolder) {
    Serve("harbour", {{"maps/light.txt", kLighthouse, "/c/l"}}, "v1");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    ASSERT_EQ(LastDone(), "done true");
    Serve("harbour", {{"maps/light.txt", kLighthouse, "/c/l"}, {"maps/more.txt", kHarbour, "/c/m"}}, "v2");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    ASSERT_EQ(LastDone(), "done true");
    SyncFs::FileSystem* const system = SyncFs::Manager::Get().GetOrCreate(String("harbour"));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetDataFolder()->GetChildCount(), 1);
    EXPECT_EQ(Read("Data/harbour/maps/more.txt"), kHarbour);
}

// A manifest whose entries cannot all be found installed again, two entries of one name (one in capitals)
// or a file below more folders than the listing walks, installs nothing and answers false: it used to
// answer true and be ready, then never be ready again once the file system was made anew.
TEST_F(SyncFsFunctions, EntriesThatCannotAllBeFoundAgainInstallNothing) {
    const std::string deep = "1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/17/deep.txt";
    const std::vector<std::vector<SyncEntry>> manifests = {
        {{"a.txt", kHarbour, "/c/h"}, {"A.txt", kLighthouse, "/c/l"}},
        {{"a.txt", kHarbour, "/c/h"}, {"a.txt", kHarbour, "/c/h"}},
        {{deep, kHarbour, "/c/h"}},
    };
    for (const std::vector<SyncEntry>& entries : manifests) {
        Serve("harbour", entries, "v1");
        ASSERT_TRUE(SyncAndWait("SyncFsRefreshAsync('harbour', 'done')")) << entries.front().mName;
        EXPECT_EQ(LastDone(), "done false") << entries.front().mName;
        EXPECT_FALSE(Exists("Data/harbour/a.txt")) << entries.front().mName;
        EXPECT_FALSE(Exists("Data/harbour/" + deep));
        EXPECT_EQ(RequestsTo("/c/h") + RequestsTo("/c/l"), 0u) << entries.front().mName;
    }
    // Sixteen folders are walked: such a copy is still ready when the file system is made again.
    const std::string sixteen = "1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/deep.txt";
    Serve("harbour", {{sixteen, kHarbour, "/c/h"}}, "v2");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    EXPECT_EQ(LastDone(), "done true");
    SyncFs::Manager::Get().Reset();
    SyncFs::Manager::Get().CreateFolders();
    EXPECT_TRUE(SyncFs::Manager::Get().IsAvailable(String("harbour"), true));
    EXPECT_TRUE(SyncFs::Manager::Get().IsAvailable(String("harbour"), false));
    EXPECT_EQ(Read("Data/harbour/" + sixteen), kHarbour);
}

// A link in a data folder (the sync makes none) is left alone: the files it leads to, here the user's
// save beside the sync folder, are neither hashed and deleted when the file system is made, nor erased,
// nor written by an entry whose name passes through the link. They used to be deleted as files the
// manifest does not list.
TEST_F(SyncFsFunctions, LinksInTheDataFolderAreLeftAlone) {
    SyncFs::Manager::Get().Reset();
    const std::string save = mTemp.Path() + "/save/game.save";
    mTemp.WriteFile("save/game.save", "my progress");
    std::filesystem::create_directories(SyncPath("Data/harbour"));
    std::filesystem::create_directory_symlink(mTemp.Path() + "/save", SyncPath("Data/harbour/up"));
    std::filesystem::create_symlink(save, SyncPath("Data/harbour/a.txt"));
    SyncFs::Manager::Get().CreateFolders();
    EXPECT_FALSE(SyncFs::Manager::Get().IsAvailable(String("harbour"), false));
    EXPECT_EQ(mTemp.ReadFile("save/game.save"), "my progress");

    // An entry through the folder link installs nothing; one over the file link neither.
    for (const char* name : {"up/game.save", "a.txt"}) {
        Serve("harbour", {{name, kHarbour, "/c/h"}}, name);
        ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')")) << name;
        EXPECT_EQ(LastDone(), "done false") << name;
        EXPECT_EQ(mTemp.ReadFile("save/game.save"), "my progress") << name;
    }
    Serve("harbour", {{"b.txt", kHarbour, "/c/h"}}, "v1");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    EXPECT_EQ(LastDone(), "done true");
    EXPECT_EQ(Read("Data/harbour/b.txt"), kHarbour);
    Eval("SyncFsErase('harbour')");
    EXPECT_FALSE(Exists("Data/harbour/b.txt"));
    EXPECT_EQ(mTemp.ReadFile("save/game.save"), "my progress");
}

// A manifest longer than 32 MiB stops its transfer and is not kept: the run answers false and the
// installed copy stays as it was, where the transfer used to go on filling the disk for as long as the
// server sent.
TEST_F(SyncFsFunctions, OverlongManifestIsNotTaken) {
    Serve("harbour", {{"a.txt", kHarbour, "/c/a"}}, "v1");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    ASSERT_EQ(LastDone(), "done true");
    const std::string installed = Read("Meta/harbour.json");
    // A manifest that would be valid, the fsk padded past the limit.
    const std::string entries = ServeEntries({{"b.txt", kLighthouse, "/c/b"}});
    ServeManifestText("harbour",
                      "{\"fsk\": \"" + std::string(size_t(32) << 20, 'k') + "\"," + entries.substr(1), "v2");
    ASSERT_TRUE(SyncAndWait("SyncFsAsync('harbour', 'done')"));
    EXPECT_EQ(LastDone(), "done false");
    EXPECT_EQ(RequestsTo("/c/b"), 0u);
    EXPECT_FALSE(Exists("Meta/harbour.updated.json"));
    EXPECT_EQ(Read("Meta/harbour.json"), installed);
    EXPECT_EQ(Read("Data/harbour/a.txt"), kHarbour);
    EXPECT_TRUE(SyncFs::Manager::Get().IsAvailable(String("harbour"), false));
}
