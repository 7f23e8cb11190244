/*
 * Tests for the about box. With the application name set to a probe program, the name line must
 * show that name and the program's product version, cut to between one and four parts. The box
 * also shows a company line, a window title and a build date ending in the current year. A program
 * without a version block shows only the build date. An empty or null title falls back to the
 * about command text, which is built in or read from loaded resource strings. SetUp makes one
 * QApplication shared by every test and sets the application name each test starts from.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QLabel>

#include <string>

#include "AboutBox.h"
#include "Folders.h"
#include "LibResourceString.h"
#include "SystemAppVersion.h"
#include "TestSupport.h"

namespace {

// The application name every test starts with. The test reads the version of the program file of
// this name in the program folder and expects the box to show it.
constexpr const char* kProbe = "zandrel_version_probe";

// Made on the first call and kept for the whole test binary. argc and argv are static because
// QApplication keeps references to them while it lives.
QApplication& App() {
    static int argc = 1;
    static char name[] = "AboutBox_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        QCoreApplication::setApplicationName(QString::fromLatin1(kProbe));
    }
    LibResourceString m_texts;  // empty: the About command text falls back
};

QString Label(const AboutBox& box, const char* name) {
    auto* label = box.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no label>");
}

TEST_F(AboutBoxTest, ShowsNameVersionAndCompanyOfTheProgram) {
    SystemAppVersion probe((platform::ProgramFolder() + kProbe).c_str());
    ASSERT_TRUE(probe.IsValid());
    struct Case {
        int parts;
        int shown;
    };
    // Each case pairs the parts asked for with the parts shown. 0 shows 1 and 9 shows 4, so the
    // count is held to 1..4. For example, 2 gives the name, a space and a two-part version.
    for (Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{4, 4}, Case{9, 4}}) {
        AboutBox box(c.parts, "", "Zandrel Experiment");
        EXPECT_EQ(box.GetVersionParts(), c.shown);
        std::string expected = std::string(kProbe) + " " + probe.GetProductVersion(c.shown);
        EXPECT_EQ(box.GetNameLine().toStdString(), expected) << c.parts;
        EXPECT_EQ(Label(box, "nameLine").toStdString(), expected);
        EXPECT_EQ(Label(box, "companyLine"), QStringLiteral("ORVIKdev"));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Zandrel Experiment"));
        QString year = QString::number(QDate::currentDate().year());
        // Only the year is checked: the build date line must end with the current year.
        EXPECT_TRUE(Label(box, "buildDateLine").endsWith(year)) << Label(box, "buildDateLine").toStdString();
    }
    AboutBox four(4, "", "");
    // Four version parts are joined by three dots.
    EXPECT_EQ(four.GetNameLine().count(QLatin1Char('.')), 3);
}

TEST_F(AboutBoxTest, ProgramWithoutVersionBlockShowsOnlyTheBuildDate) {
    // A name whose program has no version block leaves the name and company lines empty, but the
    // build date is still filled.
    QCoreApplication::setApplicationName(QStringLiteral("AboutBox_test_without_block"));
    AboutBox box(4, "", "Title");
    EXPECT_TRUE(box.GetNameLine().isEmpty());
    EXPECT_TRUE(box.GetCompanyLine().isEmpty());
    EXPECT_FALSE(box.GetBuildDateLine().isEmpty());
    EXPECT_EQ(Label(box, "nameLine"), QString());
}

TEST_F(AboutBoxTest, EmptyTitleIsTheAboutCommandText) {
    {
        AboutBox box(4, "", "");
        // With no strings loaded, an empty title takes the built-in about text.
        EXPECT_EQ(box.windowTitle(), QString::fromUtf8("\xC3\x80 propos de"));
    }
    testsupport::TempDir dir;
    testsupport::WriteAll(dir.file("PackageString.ENG"), "[STRING_USUAL]\r\nIDS_ABOUT_TITLE=About\r\n");
    // Once m_texts holds IDS_ABOUT_TITLE from this section, a null title takes that text instead.
    ASSERT_TRUE(m_texts.Init("STRING_USUAL", dir.file("PackageString.ENG").c_str()));
    AboutBox box(4, "", nullptr);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(box.GetTitle(), QStringLiteral("About"));
}

}  // namespace
