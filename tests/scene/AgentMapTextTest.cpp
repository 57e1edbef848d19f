// The agent map's text form: lines parsed with runs of blanks, comments, lone agent words and Windows
// line ends; the written form and where it goes; a read replacing the entries. (A read saving the game's
// map is with the game map's tests.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/AgentMap.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

using AgentMapTextTest = SceneTest;

// One line per agent as "name|actor|model,model".
std::vector<std::string> AmapLines(const AgentMap& map) {
    std::vector<std::string> lines;
    for (const auto& [key, entry] : map.maAgents) {
        std::string line = key.StdString() + "|" + entry.mzActor.StdString() + "|";
        bool first = true;
        for (const String& model : entry.mazModels) {
            line += (first ? "" : ",") + model.StdString();
            first = false;
        }
        lines.push_back(line);
    }
    return lines;
}

// What each text gives, read into an empty map.
TEST_F(AgentMapTextTest, ParsedLines) {
    struct Case {
        const char* mpWhat;
        const char* mpText;
        std::vector<std::string> mLines;
    };
    const Case cases[] = {
        {"runs of spaces and tabs", "bob \t  actorX\t\tm1  \t m2\n", {"bob|actorX|m1,m2"}},
        {"leading blanks", "   \tbob actorX\n", {"bob|actorX|"}},
        {"a comment line", "# bob actorX m1\n  # lamp Lamplighter\nann Ann\n", {"ann|Ann|"}},
        {"a hash inside a line is a character", "bob #1 m#2\n", {"bob|#1|m#2"}},
        {"a lone agent word", "bob\nann Ann\n", {"ann|Ann|"}},
        {"a lone agent with blanks after it", "bob   \t\n", {}},
        {"a lone agent at the end", "ann Ann\nbob", {"ann|Ann|"}},
        {"CRLF lines", "bob actorX m1\r\nann Ann\r\n\r\n", {"ann|Ann|", "bob|actorX|m1"}},
        {"a bare carriage return ends a line", "bob actorX\rann Ann m1 m0", {"ann|Ann|m0,m1", "bob|actorX|"}},
        {"the same agent twice", "bob actorX m2\nbob actorY m1\n", {"bob|actorY|m1,m2"}},
        {"an empty actor reads the first model as actor", "bob  m1 m2\n", {"bob|m1|m2"}},
        {"blank lines and the end without a newline", "\n\n  \nbob a m", {"bob|a|m"}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        AgentMap map;
        map.ParseText(c.mpText);
        EXPECT_EQ(AmapLines(map), c.mLines) << c.mpWhat;
    }
}

// The written form: the header, a blank line, then each entry in key order with single spaces and "\n";
// an empty actor leaves two spaces. Read back, every entry with an actor comes back as it was.
TEST_F(AgentMapTextTest, FormattedText) {
    AgentMap map;
    map.SetActor(String("Hero"), String("hero"));
    map.AddModel(String("hero.d3dmesh"), String("hero"));
    map.AddModel(String("cape.d3dmesh"), String("hero"));
    map.AddModel(String("lamp.d3dmesh"), String("lamp"));
    map.SetActor(String("Ann"), String("Ann"));
    EXPECT_EQ(map.FormatText().StdString(), "# Agent Actor [Model1 [... [Model N]]]\n\n"
                                            "Ann Ann\n"
                                            "hero Hero cape.d3dmesh hero.d3dmesh\n"
                                            "lamp  lamp.d3dmesh\n");
    AgentMap read;
    read.ParseText(map.FormatText().View());
    EXPECT_EQ(AmapLines(read), (std::vector<std::string>{"Ann|Ann|", "hero|Hero|cape.d3dmesh,hero.d3dmesh",
                                                         "lamp|lamp.d3dmesh|"}));
}

// WriteText puts "agentmap.txt" into the pack folder's "ActorMaps" folder, made when missing.
TEST_F(AgentMapTextTest, WriteTextIntoActorMaps) {
    AgentMap map;
    map.SetActor(String("Hero"), String("hero"));
    map.WriteText();
    EXPECT_EQ(mTemp.ReadFile("pack/ActorMaps/agentmap.txt"),
              "# Agent Actor [Model1 [... [Model N]]]\n\nhero Hero\n");
}

// ReadText replaces the map's entries by the file's; without the file nothing changes.
TEST_F(AgentMapTextTest, ReadTextReplacesTheEntries) {
    AgentMap map;
    map.SetActor(String("Old"), String("old"));
    map.ReadText();
    EXPECT_EQ(AmapLines(map), (std::vector<std::string>{"old|Old|"})) << "no file";
    WriteFile(GameFolder::ePack, "agentmap.txt", "hero Hero hero.d3dmesh\r\n");
    map.ReadText();
    EXPECT_EQ(AmapLines(map), (std::vector<std::string>{"hero|Hero|hero.d3dmesh"}));
}

} // namespace
} // namespace cvtest
