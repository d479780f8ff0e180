// input/fixes.xml: model fixes, private and government operator codes, and its errors.
#include "catalogue/livery_scan.h"
#include "catalogue/scan_state.h"
#include "catalogue_test_fixture.h"
#include "core/exceptions.h"
#include "support/livery_tree.h"
#include "support/native_path_text.h"

namespace {

using namespace ksb::test;

// Reads the standard dbase first, since fixes are checked against its models and ICAO airlines,
// then starts a new log so that only the fixes file's lines remain.
class FixesFileTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        readDbase(StandardLiveryTree::dbaseSpec());
        freshLog();
    }
};

TEST_F(FixesFileTest, TheStandardFixesWithTheirWarnings) {
    writeFixesXml(StandardLiveryTree::fixesSpec());
    EXPECT_TRUE(gf_readFixesXml());
    EXPECT_EQ((std::map<std::string, std::string>{{"B738W", "B738"}}), modelFixes);
    EXPECT_EQ((std::set<std::string>{"PRIV"}), pvtFixes);
    EXPECT_EQ((std::set<std::string>{"GOVT"}), govFixes);
    // The log holds exactly these lines in this order: the duplicate B738W, a fix whose target is
    // no model, an ICAO code among the private fixes, then the read line.
    EXPECT_EQ((std::vector<std::string>{"===> wrong part of fix: B738W, already exists, skipped",
                                        "===> wrong fix X1->NOPE, the latter is not a valid model",
                                        "===> PVT fix AAL is an ICAO airline code? ",
                                        "\"" + nativePath("input/fixes.xml") + "\" read"}),
              logLines());
}

TEST_F(FixesFileTest, EmptyValuesAndRepeatsAreSkipped) {
    FixesSpec spec;
    // A fix with an empty target is dropped and one with an empty source is kept. The empty
    // private code is dropped without a line, the repeated PRIV warns, and DLH, an ICAO airline,
    // warns and stays out of the government set.
    spec.modelFixes = {{"A", ""}, {"", "A321"}, {"Q", "A320"}};
    spec.pvtFixes = {"", "PRIV", "PRIV"};
    spec.govFixes = {"GOVT", "DLH"};
    writeFixesXml(spec);
    EXPECT_TRUE(gf_readFixesXml());
    EXPECT_EQ((std::map<std::string, std::string>{{"", "A321"}, {"Q", "A320"}}), modelFixes);
    EXPECT_EQ((std::set<std::string>{"PRIV"}), pvtFixes);
    EXPECT_EQ((std::set<std::string>{"GOVT"}), govFixes);
    EXPECT_TRUE(logHas("===> wrong: PRIV, already exists, skipped"));
    EXPECT_TRUE(logHas("===> GOV fix DLH is an ICAO airline code? "));
}

TEST_F(FixesFileTest, AMissingSectionGivesFalse) {
    FixesSpec spec = StandardLiveryTree::fixesSpec();
    spec.withGov = false;
    writeFixesXml(spec);
    EXPECT_FALSE(gf_readFixesXml());
    // The sections before the missing one are already stored, so the one model fix stays.
    EXPECT_EQ(1U, modelFixes.size());
    EXPECT_TRUE(govFixes.empty());
}

TEST_F(FixesFileTest, AMissingOrMalformedFileIsUserError3) {
    // A missing file and a malformed one give the same error 3 text.
    for (const bool malformed : {false, true}) {
        SCOPED_TRACE(malformed ? "malformed" : "missing");
        if (malformed) {
            writeBytes("input/fixes.xml", "<fixes><fix wrong=\"A\"");
        }
        try {
            gf_readFixesXml();
            ADD_FAILURE() << "no exception";
        } catch (const ksb::UserErrorException& e) {
            EXPECT_EQ("3: " + nativePath("input/fixes.xml") + " (or sections of it) not found?",
                      e.what());
        }
    }
}

} // namespace
