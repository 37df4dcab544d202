#include "arc/masks.h"

#include <gtest/gtest.h>

#include <string>

namespace arc {
namespace {

struct MaskCase {
    const char* list;
    const char* name;
    bool lister;
    bool finder;
};

// Lister and finder differ in "-" masks and in what "$" accepts.
const MaskCase kMaskCases[] = {
    {"*.$", "PROG.ZIP", true, true},
    {"*.$", "PROG.LHA", true, true},
    {"*.$", "DATA.ARJ", true, true},
    {"*.$", "DATA.A01", true, false},
    {"*.$", "SETUP.EXE", false, false},
    {"*.$", "A.ZIPX", false, true},  // finder: contains one of the extensions
    {"*.$", "B.XARJ", true, true},   // lister: the last three letters are ARJ
    {"*.$", "README", false, false},
    {"FILE??", "FILE", true, true},
    {"FILE??", "FILE1", true, true},
    {"FILE??", "FILE12", true, true},
    {"FILE??", "FILE123", false, false},
    {"-*.BAK", "OLD.BAK", false, false},
    {"-*.BAK", "OLD.TXT", true, false},
    {"-*.BAK", "-X.BAK", false, true},
    {"*.ZIP;-OLD*.ZIP", "NEW.ZIP", true, true},
    {"*.ZIP;-OLD*.ZIP", "OLDER.ZIP", false, true},
    {"-*.BAK;*.ZIP", "A.ZIP", true, true},
    {"-*.BAK;*.ZIP", "A.TXT", true, false},
    {"-*.BAK;*.ZIP", "A.BAK", false, false},
    {"*.zip", "prog.ZIP", true, true},
    {"m\x84rz.*", "M\x8ERZ.TXT", true, true},  // accented letters match their capitals
    {"*.", "README", true, true},
    {"*.", "README.TXT", false, false},
    {"*.*", "README", true, true},
    {"A*B.TXT", "AXYZ.TXT", true, true},  // characters after "*" are ignored
    {"*.TXT", "DOCS/README.TXT", true, true},
    {"README.TXT", "DOCS\\README.TXT", true, true},
    {"*.ZIP", "release-1.2.3.zip", true, true},  // host names split at the last "."
    {"", "A.ZIP", false, false},
    {"*.TXT;", "A.TXT", true, true},
    {"X.TXT;;*.ZIP", "A.ZIP", true, true},
    // Plain masks match their parts: "A." and "A" are the same name without extension.
    {"X.ZIP;A.;Y.ZIP", "a", true, true},
    {"A.B.C", "A.B.C", true, true},
    {"A.B.C", "A.BC", false, false},
    {"A.ZIP", "B/A.ZIP", true, true},
    // The last mask that matches decides in the lister, plain or not.
    {"A.ZIP;-*.ZIP", "A.ZIP", false, true},
    {"-*.ZIP;A.ZIP", "A.ZIP", true, true},
    {"-*.ZIP;A.ZIP", "B.ZIP", false, false},
    {"*.ZIP;-A.ZIP;A*.ZIP", "A.ZIP", true, true},
    {"*.ZIP;-A.ZIP;B*.ZIP", "A.ZIP", false, true},
    {"A.ZIP;-A.ZIP", "A.ZIP", false, true},
    {"-A.ZIP;A.ZIP", "A.ZIP", true, true},
    {"-A.ZIP;B.ZIP;-C.ZIP", "D.ZIP", true, false},
    // "$" and "?" make a mask a pattern; "A$" is a plain name.
    {"X.A$", "X.A$", true, true},
    {"X.A$", "X.ARJ", false, false},
    {"X.$", "X.ARJ", true, true},
    {"$.TXT", "ZIP.TXT", true, true},
};

// A list gives the same answer as text for one name and compiled once for many.
TEST(MaskList, FollowsTheVariantRulesAsTextAndCompiled) {
    for (const auto& c : kMaskCases) {
        const bool want = ARC_LISTER ? c.lister : c.finder;
        EXPECT_EQ(MatchMaskList(c.list, c.name), want) << c.list << " vs " << c.name;
        EXPECT_EQ(MaskMatcher(c.list).Matches(c.name), want) << c.list << " vs " << c.name;
    }
}

// A glob the shell expanded: tens of thousands of plain names, with a few patterns among them.
TEST(MaskMatcher, ManyPlainNamesAndPatterns) {
    std::string list;
    for (int i = 0; i < 40000; ++i) {
        list += "file" + std::to_string(i) + ".zip;";
    }
    list += "-file7*.zip;*.arj";
    const MaskMatcher matcher(list);
    EXPECT_TRUE(matcher.Matches("FILE39999.ZIP"));
    EXPECT_TRUE(matcher.Matches("file0.zip"));
    EXPECT_FALSE(matcher.Matches("FILE40000.ZIP"));
    EXPECT_TRUE(matcher.Matches("ANY.ARJ"));
    EXPECT_EQ(matcher.Matches("FILE7.ZIP"), !ARC_LISTER);  // the exclusion comes after it
}

TEST(MatchPart, HandlesWildcardsAndLengths) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"", "", true},        {"", "A", false},      {"*", "", true},      {"A?", "A", true},
        {"A?C", "AB", false},  {"A?*", "A", true},    {"AB", "ABC", false}, {"?B", "XB", true},
        {"ABC", "ABD", false}, {"A*X", "ABCD", true}, {"$", "ZIP", true},   {"$", "TXT", false},
        {"$", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchPart(c.pattern, c.text), c.match) << c.pattern << " vs " << c.text;
    }
}

TEST(SplitName, SplitsDirectoryNameAndExtension) {
    struct Case {
        const char* in;
        const char* dir;
        const char* name;
        const char* ext;
    };
    const Case cases[] = {
        {"C:\\A\\X.ZIP", "C:\\A\\", "X", "ZIP"},
        {"docs/readme.txt", "docs/", "readme", "txt"},
        {"README", "", "README", ""},
        {"a.tar.gz", "", "a.tar", "gz"},
        {".profile", "", "", "profile"},
        {"*.", "", "*", ""},
    };
    for (const auto& c : cases) {
        NameParts p = SplitName(c.in);
        EXPECT_EQ(p.Dir, c.dir) << c.in;
        EXPECT_EQ(p.Name, c.name) << c.in;
        EXPECT_EQ(p.Ext, c.ext) << c.in;
    }
}

}  // namespace
}  // namespace arc
