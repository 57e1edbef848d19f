// Downloads into files of the file system: complete, resumed from a partial file, already complete, a
// local file longer than expected, a server that cannot resume, an expected size of 0, a 304 to
// If-None-Match, a file that cannot be written, and an error page that must not land in the file.
#include "tests/net/HttpTestFixture.h"

#include "filesys/DirectoryWin32.h"
#include "net/HttpHeaderParser.h"
#include "net/HttpRequest.h"
#include "tests/support/TempDir.h"

#include <sys/stat.h>

namespace {

using HttpDownload = cvtest::HttpTest;

// 300 bytes: "0123456789" thirty times.
std::string Content300() {
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "0123456789";
    return text;
}

// md5 of the 300 bytes and of nothing.
const char* const kMd5Of300 = "b60b5c6644c049e58f5c485578634c1f";
const char* const kMd5OfNothing = "d41d8cd98f00b204e9800998ecf8427e";

struct Folder {
    cvtest::TempDir mTemp;
    DirectoryWin32 mDir{String(mTemp.Path()), false};
};

} // namespace

// A plain download stores the body and hashes it; a resume asks for the rest from byte 100 and the hash
// covers all 300 bytes; a complete file or an expected size of 0 needs no transfer.
TEST_F(HttpDownload, CompleteResumeAndNoTransfer) {
    const std::string content = Content300();
    const String expectedHash(kMd5Of300);
    cvtest::LoopbackHttpServer server;
    server.Respond("/file", cvtest::ScriptedResponse{200, {}, content, true});
    Folder folder;

    HttpRequest request;
    ASSERT_TRUE(HttpDownloadToFile(request, String(server.Url("/file")), &folder.mDir, "whole.bin", nullptr));
    EXPECT_EQ(folder.mTemp.ReadFile("whole.bin"), content);
    EXPECT_EQ(request.GetResultHash(), expectedHash);
    EXPECT_EQ(server.Requests().back().Header("Range"), "");

    folder.mTemp.WriteFile("part.bin", content.substr(0, 100));
    request.SetExpectedSize(300);
    ASSERT_TRUE(HttpDownloadToFile(request, String(server.Url("/file")), &folder.mDir, "part.bin", nullptr));
    EXPECT_EQ(server.Requests().back().Header("Range"), "bytes=100-");
    EXPECT_EQ(folder.mTemp.ReadFile("part.bin"), content);
    EXPECT_EQ(request.GetResultHash(), expectedHash);

    const size_t before = server.Requests().size();
    request.SetExpectedSize(300);
    ASSERT_TRUE(HttpDownloadToFile(request, String(server.Url("/file")), &folder.mDir, "part.bin", nullptr));
    EXPECT_EQ(request.GetResultHash(), expectedHash);
    folder.mTemp.WriteFile("empty.bin", "old contents");
    request.SetExpectedSize(0);
    ASSERT_TRUE(HttpDownloadToFile(request, String(server.Url("/file")), &folder.mDir, "empty.bin", nullptr));
    EXPECT_EQ(folder.mTemp.ReadFile("empty.bin"), "");
    EXPECT_EQ(request.GetResultHash(), kMd5OfNothing);
    EXPECT_EQ(server.Requests().size(), before);

    request.SetExpectedSize(-1);
    EXPECT_FALSE(HttpDownloadToFile(request, String(server.Url("/file")), &folder.mDir, "neg.bin", nullptr));
    EXPECT_EQ(server.Requests().size(), before);
}

// A local file longer than expected is thrown away and the whole file fetched again from byte 0.
TEST_F(HttpDownload, LongerLocalFileStartsOver) {
    const std::string content = Content300();
    cvtest::LoopbackHttpServer server;
    server.Respond("/file", cvtest::ScriptedResponse{200, {}, content, true});
    Folder folder;
    folder.mTemp.WriteFile("long.bin", std::string(400, 'x'));
    HttpRequest request;
    request.SetExpectedSize(300);
    ASSERT_TRUE(HttpDownloadToFile(request, String(server.Url("/file")), &folder.mDir, "long.bin", nullptr));
    EXPECT_EQ(server.Requests().back().Header("Range"), "");
    EXPECT_EQ(folder.mTemp.ReadFile("long.bin"), content);
    EXPECT_EQ(request.GetResultHash(), kMd5Of300);
}

// If-None-Match carries the ETag in quotes; a 304 fails with "ErrorConnection" and the ETag is gone.
TEST_F(HttpDownload, NotModified) {
    cvtest::LoopbackHttpServer server;
    server.Respond("/manifest", cvtest::ScriptedResponse{304, {"ETag: \"v7\""}, ""});
    Folder folder;
    HttpRequest request;
    request.SetETag("v7");
    EXPECT_FALSE(
        HttpDownloadToFile(request, String(server.Url("/manifest")), &folder.mDir, "m.json", nullptr));
    EXPECT_EQ(server.Requests().back().Header("If-None-Match"), "\"v7\"");
    EXPECT_EQ(HttpLastError(), "ErrorConnection");
    EXPECT_EQ(request.GetETag(), "");
    EXPECT_EQ(HttpParseETag(request), "v7");
}

// A file that cannot be opened for writing ends the download with "ErrorFile".
TEST_F(HttpDownload, WriteFailure) {
    cvtest::LoopbackHttpServer server;
    server.Respond("/file", cvtest::ScriptedResponse{200, {}, "payload"});
    Folder folder;
    ASSERT_EQ(mkdir((folder.mTemp.Path() + "/taken").c_str(), 0755), 0);
    HttpRequest request;
    EXPECT_FALSE(HttpDownloadToFile(request, String(server.Url("/file")), &folder.mDir, "taken", nullptr));
    EXPECT_EQ(HttpLastError(), "ErrorFile");
}

// An error page is no part of the file: a partial file keeps its bytes and nothing is created.
TEST_F(HttpDownload, ErrorPageNotStored) {
    cvtest::LoopbackHttpServer server;
    server.Respond("/gone", cvtest::ScriptedResponse{404, {}, "<html>no such file</html>"});
    Folder folder;
    folder.mTemp.WriteFile("part.bin", "0123456789");
    HttpRequest request;
    request.SetExpectedSize(300);
    EXPECT_FALSE(HttpDownloadToFile(request, String(server.Url("/gone")), &folder.mDir, "part.bin", nullptr));
    EXPECT_EQ(folder.mTemp.ReadFile("part.bin"), "0123456789");
    EXPECT_FALSE(HttpDownloadToFile(request, String(server.Url("/gone")), &folder.mDir, "new.bin", nullptr));
    EXPECT_EQ(HttpLastError(), "ErrorConnection");
    struct stat info;
    EXPECT_NE(stat((folder.mTemp.Path() + "/new.bin").c_str(), &info), 0);
}

// An informational answer ahead of the response (early hints) is not the response: the body that follows
// a 200 is the file, and one that follows a 404 is not; its lines are no response headers of note.
TEST_F(HttpDownload, InformationalAnswerBeforeTheResponse) {
    const std::string hints = "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n";
    cvtest::LoopbackHttpServer server;
    server.Respond("/file", cvtest::ScriptedResponse{200, {"ETag: \"e1\""}, "payload"});
    server.SendAhead("/file", hints);
    server.Respond("/gone", cvtest::ScriptedResponse{404, {}, "<html>no such file</html>"});
    server.SendAhead("/gone", hints);
    Folder folder;
    HttpRequest request;
    ASSERT_TRUE(HttpDownloadToFile(request, String(server.Url("/file")), &folder.mDir, "a.bin", nullptr));
    EXPECT_EQ(folder.mTemp.ReadFile("a.bin"), "payload");
    // md5("payload")
    EXPECT_EQ(request.GetResultHash(), "321c3cf486ed509164edec1e1981fec8");
    EXPECT_EQ(HttpParseETag(request), "e1");

    folder.mTemp.WriteFile("part.bin", "0123456789");
    request.SetExpectedSize(300);
    EXPECT_FALSE(HttpDownloadToFile(request, String(server.Url("/gone")), &folder.mDir, "part.bin", nullptr));
    EXPECT_EQ(folder.mTemp.ReadFile("part.bin"), "0123456789");
}

// The caller's progress function hears of the transfer; a non-zero answer stops it and the download fails
// without a file error.
TEST_F(HttpDownload, ProgressStops) {
    cvtest::LoopbackHttpServer server;
    server.Respond("/file", cvtest::ScriptedResponse{200, {}, std::string(20000, 'p')});
    Folder folder;
    struct Counter {
        int mCalls = 0;
        int mStopAt = 0;
    };
    const auto progress = [](void* context, double, double) {
        Counter& counter = *static_cast<Counter*>(context);
        return ++counter.mCalls >= counter.mStopAt && counter.mStopAt > 0 ? 1 : 0;
    };
    Counter going;
    HttpRequest request;
    ASSERT_TRUE(HttpDownloadToFile(request, String(server.Url("/file")), &folder.mDir, "a.bin", nullptr,
                                   progress, &going));
    EXPECT_GT(going.mCalls, 0);
    Counter stopping{0, 1};
    EXPECT_FALSE(HttpDownloadToFile(request, String(server.Url("/file")), &folder.mDir, "b.bin", nullptr,
                                    progress, &stopping));
    EXPECT_EQ(stopping.mCalls, 1);
    EXPECT_EQ(HttpLastError(), "");
}

// A resume the server refuses fetches the partial file anew from byte 0 and replaces it, instead of
// failing this resume and every later one the same way: a server that cannot send the rest answers with
// the whole file, and one whose file is no longer than the partial one (an expected size larger than the
// file) has no rest to send and answers 416.
TEST_F(HttpDownload, ServerWithoutRangesSendsTheWholeFile) {
    const std::string content = Content300();
    cvtest::LoopbackHttpServer server;
    server.Respond("/file", cvtest::ScriptedResponse{200, {}, content, false});
    server.Respond("/short", [&content](const cvtest::RecordedRequest& request) {
        if (request.Header("Range") == "bytes=300-")
            return cvtest::ScriptedResponse{416, {"Content-Range: bytes */300"}, "out of range"};
        return cvtest::ScriptedResponse{200, {}, content};
    });
    struct Case {
        const char* path;
        std::string partial;
        int32_t expectedSize;
        const char* firstRange;
    };
    const Case cases[] = {
        {"/file", content.substr(0, 100), 300, "bytes=100-"},
        {"/short", std::string(300, 's'), 400, "bytes=300-"},
    };
    Folder folder;
    HttpRequest request;
    for (const Case& c : cases) {
        const size_t before = server.Requests().size();
        folder.mTemp.WriteFile("part.bin", c.partial);
        request.SetExpectedSize(c.expectedSize);
        ASSERT_TRUE(
            HttpDownloadToFile(request, String(server.Url(c.path)), &folder.mDir, "part.bin", nullptr))
            << c.path;
        const std::vector<cvtest::RecordedRequest> requests = server.Requests();
        ASSERT_EQ(requests.size(), before + 2) << c.path;
        EXPECT_EQ(requests[before].Header("Range"), c.firstRange) << c.path;
        EXPECT_EQ(requests[before + 1].Header("Range"), "") << c.path;
        EXPECT_EQ(folder.mTemp.ReadFile("part.bin"), content) << c.path;
        EXPECT_EQ(request.GetResultHash(), kMd5Of300) << c.path;
    }

    // A file the server cannot send at all still fails, and its partial bytes stay for a later run.
    server.Respond("/gone", cvtest::ScriptedResponse{404, {}, "missing", false});
    folder.mTemp.WriteFile("other.bin", content.substr(0, 100));
    request.SetExpectedSize(300);
    EXPECT_FALSE(
        HttpDownloadToFile(request, String(server.Url("/gone")), &folder.mDir, "other.bin", nullptr));
    EXPECT_EQ(folder.mTemp.ReadFile("other.bin"), content.substr(0, 100));
}
