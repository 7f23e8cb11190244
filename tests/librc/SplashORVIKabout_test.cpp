#include "SplashORVIKabout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <string>

#include "Folders.h"
#include "UiHarness.h"
#include "SystemAppVersion.h"

namespace {

constexpr const char* kProbe = "zandrel_version_probe";
// The name is the text before the first newline, "SQuilConfig" here; a string without a newline is
// taken whole.
constexpr const char* kConfigString = "SQuilConfig\n\nSQuilConfig\n\n\nSQuilConfig.Document\nSQuilConfig.Document";

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::EnsureApplication();
        QCoreApplication::setApplicationName(QString::fromLatin1(kProbe));
    }
    void TearDown() override { SplashORVIKabout::SetDisplayTimeForTests(0); }
};

TEST_F(SplashTest, NameOfTheDocumentStringWithTheFourPartVersionAndTheCopyright) {
    // Expected values come from the probe's own version block, the one the splash reads through
    // the application name.
    SystemAppVersion probe((platform::ProgramFolder() + kProbe).c_str());
    ASSERT_TRUE(probe.IsValid());
    struct Case {
        const char* documentString;
        std::string name;
    };
    // Empty and null strings give an empty name, so the version line is a single space followed by
    // the version.
    const Case cases[] = {
        {kConfigString, "SQuilConfig"},
        {"Zandrel Package Manager", "Zandrel Package Manager"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        SplashORVIKabout splash(c.documentString);
        const std::string version = probe.GetProductVersion(4);
        // Four parts means exactly three dots.
        EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3) << version;
        EXPECT_EQ(splash.GetVersionLine().toStdString(), c.name + " " + version);
        EXPECT_EQ(splash.GetCopyrightLine().toStdString(), probe.GetLegalCopyright());
        auto* group = splash.findChild<QGroupBox*>(QStringLiteral("c1020"));
        ASSERT_NE(group, nullptr);
        // The group box's title and the label's text must match what the getters return.
        EXPECT_EQ(group->title(), splash.GetVersionLine());
        auto* copyright = splash.findChild<QLabel*>(QStringLiteral("c1023"));
        ASSERT_NE(copyright, nullptr);
        EXPECT_EQ(copyright->text(), splash.GetCopyrightLine());
        EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    }
}

TEST_F(SplashTest, WithoutVersionBlockBothLinesStayEmptyAndTheWindowStillShows) {
    // No version block exists for this name, yet Create must still succeed and the window must
    // show.
    QCoreApplication::setApplicationName(QStringLiteral("SplashORVIKabout_test_without_block"));
    SplashORVIKabout splash(kConfigString);
    EXPECT_TRUE(splash.GetVersionLine().isEmpty());
    EXPECT_TRUE(splash.GetCopyrightLine().isEmpty());
    ASSERT_TRUE(splash.Create());
    splash.show();
    EXPECT_TRUE(splash.IsShown());
}

TEST_F(SplashTest, ClosesAtTheEndOfItsTime) {
    EXPECT_EQ(SplashORVIKabout::GetDisplayTime(), 8000);
    // With a display time of 1, the timer closes the window well within the 60000 ms wait below.
    SplashORVIKabout::SetDisplayTimeForTests(1);
    SplashORVIKabout splash(kConfigString);
    ASSERT_TRUE(splash.Create());
    splash.show();
    EXPECT_TRUE(splash.IsShown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !splash.IsShown(); }, 60000));
    // The object lives on without its window; its owner deletes it.
    EXPECT_FALSE(splash.isVisible());
}

TEST_F(SplashTest, LeftClickClosesAtOnceWhereverItLands) {
    QWidget main;
    auto* button = new QPushButton(QStringLiteral("Start"), &main);
    int pressed = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
    main.show();
    struct Case {
        const char* where;
        bool onSplash;
        Qt::MouseButton button;
        bool closes;
    };
    const Case cases[] = {
        {"right click on the splash", true, Qt::RightButton, false},
        {"right click on the program's button", false, Qt::RightButton, false},
        {"left click on the splash", true, Qt::LeftButton, true},
        {"left click on the program's button", false, Qt::LeftButton, true},
    };
    for (const Case& c : cases) {
        SplashORVIKabout splash(kConfigString);
        ASSERT_TRUE(splash.Create());
        splash.show();
        // Waits until the window is exposed, so the click reaches a window that is really on
        // screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
        if (c.onSplash)
            QTest::mouseClick(&splash, c.button, {}, QPoint(5, 5));
        else
            QTest::mouseClick(button, c.button);
        // Right clicks leave the splash shown; a left click closes it, even one aimed at the other
        // window's button.
        EXPECT_EQ(!splash.IsShown(), c.closes) << c.where;
    }
    // The clicks taken by the splash did not reach the button; once it is
    // closed, the button gets its clicks again.
    EXPECT_EQ(pressed, 0);
    // Each splash was destroyed at the end of its loop pass, so this click reaches the button.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
}

}  // namespace
