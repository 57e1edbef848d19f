// The legacy line proxy: its cached record refreshed from the current database, detaching, copies and
// its stream.
#include <gtest/gtest.h>

#include "lang/LanguageResourceProxy.h"
#include "tests/lang/LangTestSupport.h"
#include "tests/object/StreamTestSupport.h"

namespace cvtest {
namespace {

// A current database "english.langdb" holding lines 1 and 2.
struct ProxyWorld : LangWorld {
    ProxyWorld() {
        LanguageDatabase database;
        database.mLanguageResources[1] = MakeLine(1, "Hello there", "hello.wav", "", "Guard");
        database.mLanguageResources[2] = MakeLine(2, "Goodbye");
        EXPECT_TRUE(WriteObject("english.langdb", database));
        EXPECT_TRUE(LanguageDatabase::MakeCurrent(String("english.langdb")));
    }
};

LanguageResourceProxy ProxyOf(int32_t id) {
    LanguageResourceProxy proxy;
    proxy.mLangID = id;
    return proxy;
}

// The text, refreshed on request: a present id gives its line's record, an absent one nothing; a new
// proxy names no line.
TEST(LanguageResourceProxy, TextAndRecord) {
    ProxyWorld world;
    EXPECT_EQ(LanguageResourceProxy().mLangID, -1);
    struct Case {
        int32_t mId;
        bool mbHas;
        const char* mText;
    };
    const Case cases[] = {{1, true, "Hello there"}, {2, true, "Goodbye"}, {3, false, ""}, {-1, false, ""}};
    for (const Case& c : cases) {
        LanguageResourceProxy proxy = ProxyOf(c.mId);
        EXPECT_EQ(proxy.HasResource(), c.mbHas) << c.mId;
        EXPECT_EQ(proxy.GetText(false), "") << c.mId;
        EXPECT_EQ(proxy.GetText(true), c.mText) << c.mId;
    }
    LanguageResourceProxy proxy = ProxyOf(1);
    proxy.Refresh();
    EXPECT_EQ(proxy.GetPrefix(), "Guard");
    EXPECT_EQ(proxy.GetVoiceData().GetObjectName(), "hello.wav");
    // A copy carries the id and the cached record.
    const LanguageResourceProxy copy = proxy;
    EXPECT_EQ(copy.mLangID, 1);
    EXPECT_EQ(copy.GetPrefix(), "Guard");
    // An id that names nothing any more empties the record.
    proxy.mLangID = 3;
    EXPECT_EQ(proxy.GetText(true), "");
    EXPECT_TRUE(proxy.GetVoiceData().IsEmpty());
}

// Detaching keeps the text only for an id of the current database: the id goes, the text stays (also
// through refreshes); a proxy whose id names no line is left as it was.
TEST(LanguageResourceProxy, DetachKeepsTheTextOnlyForAPresentId) {
    ProxyWorld world;
    LanguageResourceProxy present = ProxyOf(1);
    present.Detach();
    EXPECT_TRUE(present.IsDetached());
    EXPECT_EQ(present.mLangID, -1);
    EXPECT_EQ(present.GetText(true), "Hello there");
    EXPECT_FALSE(present.HasResource());

    LanguageResourceProxy absent = ProxyOf(7);
    absent.Detach();
    EXPECT_FALSE(absent.IsDetached());
    EXPECT_EQ(absent.mLangID, 7);
    EXPECT_EQ(absent.GetText(false), "");
}

// The stream keeps the id; a detached proxy also its prefix and text.
TEST(LanguageResourceProxy, StreamRoundTrip) {
    ProxyWorld world;
    LanguageResourceProxy detached = ProxyOf(1);
    detached.Detach();
    struct Case {
        const char* mName;
        LanguageResourceProxy mProxy;
        int32_t mId;
        bool mbDetached;
        const char* mText;
    };
    const Case cases[] = {
        {"with id", ProxyOf(2), 2, false, ""},
        {"empty", LanguageResourceProxy(), -1, false, ""},
        {"detached", detached, -1, true, "Hello there"},
    };
    for (const Case& c : cases) {
        LanguageResourceProxy written = c.mProxy;
        bool ok = false;
        const std::vector<uint8_t> bytes = WriteDescribed(written, ok);
        ASSERT_TRUE(ok) << c.mName;
        LanguageResourceProxy read;
        ASSERT_TRUE(ReadDescribed(bytes, read)) << c.mName;
        EXPECT_EQ(read.mLangID, c.mId) << c.mName;
        EXPECT_EQ(read.IsDetached(), c.mbDetached) << c.mName;
        EXPECT_EQ(read.GetText(false), c.mText) << c.mName;
        EXPECT_EQ(read.GetPrefix(), c.mbDetached ? "Guard" : "") << c.mName;
    }
}

} // namespace
} // namespace cvtest
