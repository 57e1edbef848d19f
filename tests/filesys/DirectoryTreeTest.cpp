// The directory tree: flags and kinds, disabling, depth-first lookups, collecting, and mounting.
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "tests/filesys/FakeDirectory.h"
#include "tests/support/TempDir.h"

#include "foundation/String.h"
#include "foundation/Map.h"
#include "foundation/Set.h"

#include <gtest/gtest.h>

namespace {

// Builds root -> {a -> {a1}, b}; each fake directory holds the names given.
struct Tree {
    FakeDirectory* mRoot = new FakeDirectory("root\\");
    FakeDirectory* mA = new FakeDirectory("a\\");
    FakeDirectory* mA1 = new FakeDirectory("a1\\");
    FakeDirectory* mB = new FakeDirectory("b\\");
    Tree() {
        mRoot->AddChild(mA, false);
        mRoot->AddChild(mB, false);
        mA->AddChild(mA1, false);
        mRoot->Add("top.txt");
        mA->Add("shared.txt", "from a");
        mA1->Add("shared.txt", "from a1");
        mA1->Add("deep.txt");
        mB->Add("shared.txt", "from b");
        mB->Add("onlyb.lua");
    }
    ~Tree() { delete mRoot; }
};

} // namespace

// The kind is the first of 2, 4, 64 that is set, and a whole tree takes the kind of its top while
// keeping each directory's own disabled bit.
TEST(DirectoryTree, FlagsAndKinds) {
    struct Case {
        uint32_t flags;
        int kind;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {4, 4}, {6, 2}, {64, 64}, {68, 4}, {8, 1}};
    for (const Case& c : cases) {
        FakeDirectory d("x\\");
        d.SetFlags(c.flags);
        EXPECT_EQ(d.GetKind(), c.kind) << c.flags;
    }
    Tree t;
    t.mA1->SetDisabled(true, false, "");
    t.mRoot->SetFlags(4);
    EXPECT_EQ(t.mA1->GetKind(), 4);
    EXPECT_TRUE(t.mA1->IsDisabled());
    EXPECT_FALSE(t.mA->IsDisabled());
}

// Disabling a tree and enabling only its top leaves the children disabled; a disabled directory
// holds nothing and lists nothing.
TEST(DirectoryTree, Disabling) {
    Tree t;
    t.mRoot->SetDisabled(true, true, "");
    EXPECT_TRUE(t.mA1->IsDisabled());
    t.mRoot->SetDisabled(false, false, "");
    EXPECT_FALSE(t.mRoot->IsDisabled());
    EXPECT_TRUE(t.mA->IsDisabled());
    EXPECT_EQ(t.mRoot->FindDirectoryOfFile("deep.txt"), nullptr);
    EXPECT_EQ(t.mRoot->FindDirectoryOfFile("top.txt"), t.mRoot);
    FileNameSet names;
    t.mRoot->CollectFileNames(names, "*");
    EXPECT_EQ(names, (FileNameSet{"top.txt"}));

    // A filter touches only the directories whose path contains it (case ignored).
    t.mRoot->SetDisabled(false, true, "A");
    EXPECT_FALSE(t.mA->IsDisabled());
    EXPECT_FALSE(t.mA1->IsDisabled());
    EXPECT_TRUE(t.mB->IsDisabled());
}

// Depth first, a child before its own children before its siblings; the holder found below the
// top becomes the current directory, a holder at the top changes nothing.
TEST(DirectoryTree, LookupsAndCurrentDirectory) {
    FileSysBase fs(FileSysBase::WorkerMode::Manual);
    Tree t;
    FakeDirectory other("other\\");
    fs.SetCurrentDirectoryUnchecked(&other);
    struct Case {
        const char* name;
        FileSys_Directory* holder;
        FileSys_Directory* current;
    };
    const Case cases[] = {
        {"top.txt", t.mRoot, &other}, {"SHARED.TXT", t.mA, t.mA},  {"deep.txt", t.mA1, t.mA1},
        {"onlyb.lua", t.mB, t.mB},    {"none.txt", nullptr, t.mB},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.mRoot->FindDirectoryOfFile(c.name), c.holder) << c.name;
        EXPECT_EQ(fs.GetCurrentDirectory(), c.current) << c.name;
    }

    std::vector<String> holders;
    EXPECT_EQ(t.mRoot->CountHolders("shared.txt", holders), 2); // a's branch counts once
    EXPECT_EQ(holders, (std::vector<String>{"a\\", "b\\"}));

    FileNameMap paths;
    t.mRoot->CollectFilePaths(paths, "*.txt");
    EXPECT_EQ(paths["shared.txt"], "a\\shared.txt");
    EXPECT_EQ(paths["deep.txt"], "a1\\deep.txt");

    FileOwnerMap owners;
    t.mRoot->CollectFileOwners(owners, "shared*");
    EXPECT_EQ(owners["shared.txt"], (FileNameSet{"a\\", "a1\\", "b\\"}));

    String name = "deep.txt";
    EXPECT_TRUE(t.mRoot->ResolvePath(name));
    EXPECT_EQ(name, "a1\\deep.txt");
}

// Sorted insertion orders by lower-cased name, the last segment of the path; an equal key goes in front.
TEST(DirectoryTree, AddChildSorted) {
    FakeDirectory root("root\\");
    const char* const paths[] = {"b.zip\\", "A.cvarch\\", "c\\", "a.cvarch\\", "B.cvarch\\"};
    std::vector<FakeDirectory*> made;
    for (const char* p : paths) {
        made.push_back(new FakeDirectory(p));
        root.AddChildSorted(made.back());
    }
    std::vector<FileSys_Directory*> order;
    for (int i = 0; i < root.GetChildCount(); ++i)
        order.push_back(root.GetChild(i));
    EXPECT_EQ(order, (std::vector<FileSys_Directory*>{made[3], made[1], made[4], made[0], made[2]}));
}

namespace {

FileSys_Directory* MountFake(const String& path, uint32_t kind) {
    FakeDirectory* d = new FakeDirectory(pathname::FileName(path) + "\\");
    d->SetFlags(kind);
    d->Add(pathname::ToLower(pathname::FileName(path)) + ".txt");
    return d;
}

const FileSys_Directory::MountKind kFakeKinds[] = {
    {"*.cvarch", true, &MountFake},
    {"*.zip", false, &MountFake},
};

struct MountKindsScope {
    MountKindsScope() { FileSys_Directory::SetMountKinds(kFakeKinds, 2); }
    ~MountKindsScope() { FileSys_Directory::SetMountKinds(nullptr, 0); }
};

} // namespace

// Archives and zip files of a folder become its children in the order of their names whichever
// kind they are; a folder named like an archive is not mounted as one; mounted children take the
// folder's kind and their files are found through the folder.
TEST(DirectoryTree, MountArchivesInNameOrder) {
    MountKindsScope kinds;
    struct Case {
        std::vector<String> files;
        std::vector<String> children;
    };
    const Case cases[] = {
        {{"b.zip", "a.cvarch"}, {"a.cvarch\\", "b.zip\\"}},
        {{"a.zip", "b.cvarch"}, {"a.zip\\", "b.cvarch\\"}},
        {{"Z.cvarch", "m.ZIP", "c.cvarch", "readme.txt"}, {"c.cvarch\\", "m.ZIP\\", "Z.cvarch\\"}},
    };
    for (const Case& c : cases) {
        cvtest::TempDir temp;
        for (const String& f : c.files)
            temp.WriteFile(f.StdString(), "");
        temp.WriteFile("folder.cvarch/x", "");
        DirectoryWin32 dir(String(temp.Path()), false);
        dir.SetFlags(2);
        dir.MountArchives();
        std::vector<String> children;
        for (int i = 0; i < dir.GetChildCount(); ++i) {
            children.push_back(dir.GetChild(i)->GetPath());
            EXPECT_EQ(dir.GetChild(i)->GetKind(), 2);
        }
        EXPECT_EQ(children, c.children);
        EXPECT_EQ(dir.FindDirectoryOfFile(c.files[0] + ".txt"), dir.GetDirectoryByName(c.files[0] + "\\"));
    }
}

namespace {
std::vector<String> gUnmounted;
void RecordUnmounted(const String& name) {
    gUnmounted.push_back(name);
}
} // namespace

// Unmounting tells the resource cache every file name of each child before the child goes.
TEST(DirectoryTree, UnmountChildren) {
    Tree t;
    gUnmounted.clear();
    FileSys_Directory::SetUnmountHook(&RecordUnmounted);
    t.mRoot->UnmountChildren();
    FileSys_Directory::SetUnmountHook(nullptr);
    EXPECT_EQ(t.mRoot->GetChildCount(), 0);
    EXPECT_EQ(gUnmounted, (std::vector<String>{"deep.txt", "shared.txt", "onlyb.lua", "shared.txt"}));
    EXPECT_EQ(t.mRoot->FindDirectoryOfFile("deep.txt"), nullptr);
}

namespace {

// A child that notes the mount generation once its own part of a parent's change is done: the change
// still runs on around it (the parent's own bookkeeping), so the generation must move again after it.
struct NotingDirectory : FakeDirectory {
    using FakeDirectory::FakeDirectory;
    uint64_t mSeen = 0;
    void SetFlags(uint32_t flags) override {
        FakeDirectory::SetFlags(flags);
        mSeen = GetMountGeneration();
    }
    void SetDisabled(bool disabled, bool recursive, const String& filter) override {
        FakeDirectory::SetDisabled(disabled, recursive, filter);
        mSeen = GetMountGeneration();
    }
};

} // namespace

// A lookup that read the generation while a change was under way must not keep its answer: every change
// moves the generation again once it is done.
TEST(DirectoryTree, MountGenerationMovesAfterEveryChange) {
    FakeDirectory root("root\\");
    NotingDirectory* child = new NotingDirectory("child\\");
    root.AddChild(child, false);
    const auto changes = {+[](FileSys_Directory& d) { d.SetFlags(4); },
                          +[](FileSys_Directory& d) { d.SetDisabled(true, true, ""); }};
    for (auto change : changes) {
        change(root);
        EXPECT_GT(FileSys_Directory::GetMountGeneration(), child->mSeen);
    }
    const uint64_t before = FileSys_Directory::GetMountGeneration();
    root.AddChild(new FakeDirectory("late\\"), true);
    root.SetPath("moved\\");
    EXPECT_GE(FileSys_Directory::GetMountGeneration(), before + 4);
}
