// The frame marker through the real web engine: read back as its colours
// whatever a page does to its corner (or, in front, said to be defeated at
// once), and the page left exactly as it was once it goes.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PageMarker.h"
#include "TestSupport.h"
#include "UiHarness.h"
#include "WebEngineTestEnv.h"

namespace {

// ---- The window: two views over each other, as the page window holds
// them; the one under is covered (out of sight, still drawn), the one over
// it is in front.

enum class Seen { Marker, Defeated, Neither };

const char* const kCoverPage = "<html><body style=\"margin:0;background:#808080\"></body></html>";

class MarkerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        webtest::EnsureApplication();
        m_profile = new QWebEngineProfile();
        m_window = new QWidget();
        m_window->resize(kWidth, kHeight);
        m_back = MakeView();
        m_front = MakeView();
        m_window->show();
        ASSERT_TRUE(LoadHtml(m_front, "cover.htm", kCoverPage));
    }
    void TearDown() override {
        delete m_window;
        delete m_profile;
    }

    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    QWebEngineView* MakeView() {
        auto* view = new QWebEngineView(m_window);
        view->setPage(new QWebEnginePage(m_profile, view));
        view->setGeometry(0, 0, kWidth, kHeight);
        return view;
    }
    QWebEngineView* View(FrameProof::Where where) const {
        return where == FrameProof::Where::Covered ? m_back : m_front;
    }

    bool Load(QWebEngineView* view, const QUrl& url) {
        std::optional<bool> ok;
        const auto connection =
            QObject::connect(view->page(), &QWebEnginePage::loadFinished, [&](bool done) { ok = done; });
        view->load(url);
        const bool finished = uitest::WaitFor([&] { return ok.has_value(); }, 60000);
        QObject::disconnect(connection);
        return finished && *ok;
    }
    bool LoadHtml(QWebEngineView* view, const std::string& name, const std::string& html) {
        testsupport::WriteAll(m_dir.file(name), html);
        return Load(view, QUrl::fromLocalFile(QString::fromStdString(m_dir.file(name))));
    }
    QVariant Run(QWebEngineView* view, const QString& script, quint32 world = QWebEngineScript::ApplicationWorld) {
        QVariant value;
        bool done = false;
        view->page()->runJavaScript(script, world, [&](const QVariant& v) {
            value = v;
            done = true;
        });
        EXPECT_TRUE(uitest::WaitFor([&] { return done; }, 60000));
        return value;
    }
    // The page draws count more frames (its own clock, never the wall's).
    void Frames(QWebEngineView* view, int count) {
        Run(view, QStringLiteral("window.testFrames = 0; (function step() {"
                                 " if (++window.testFrames < %1) requestAnimationFrame(step); })();")
                      .arg(count + 1));
        EXPECT_TRUE(
            uitest::WaitFor([&] { return Run(view, QStringLiteral("window.testFrames")).toInt() > count; }, 60000));
    }
    QImage Image(QWebEngineView* view) { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The view's image once the page draws it the same over three rounds
    // of frames.
    QImage Steady(QWebEngineView* view) {
        QImage last;
        int same = 0;
        for (int round = 0; round < 50; ++round) {
            Frames(view, 3);
            QImage now = Image(view);
            same = now == last ? same + 1 : 0;
            if (same == 2) return now;
            last = now;
        }
        ADD_FAILURE() << "the page never drew the same three times";
        return last;
    }
    // Asks for the marker; false once the page says it has no document to
    // put it in.
    void Mark(QWebEngineView* view, std::uint64_t serial, FrameProof::Where where) {
        m_placed.reset();
        PageMarker::Mark(view->page(), serial, where, [this](bool placed) { m_placed = placed; });
    }
    // What the page in the runner's world is told when its marker cannot be
    // seen.
    void ListenForDefeat(QWebEngineView* view) {
        Run(view, QStringLiteral("window.testDefeated = '';"
                                 " window.zandrelMarkerDefeated = function (serial, why) {"
                                 " window.testDefeated += serial + ':' + why + ' '; };"));
    }
    QString Defeats(QWebEngineView* view) { return Run(view, QStringLiteral("window.testDefeated")).toString(); }

    // Grabs the view until it shows the marker or the page says it is
    // defeated (a bound for a broken test only).
    Seen Await(QWebEngineView* view, std::uint64_t serial) {
        Seen seen = Seen::Neither;
        uitest::WaitFor(
            [&] {
                if (m_markers.Shows(view, serial))
                    seen = Seen::Marker;
                else if (!Defeats(view).isEmpty())
                    seen = Seen::Defeated;
                return seen != Seen::Neither;
            },
            60000);
        return seen;
    }
    // The first image without the marker, once it went.
    std::optional<QImage> Gone(QWebEngineView* view, std::uint64_t serial) {
        std::optional<QImage> image;
        uitest::WaitFor(
            [&] {
                QImage now = Image(view);
                if (!FrameProof::ShowsMarker(now.pixel(1, 1) & 0xFFFFFFu, now.pixel(4, 1) & 0xFFFFFFu, serial))
                    image = now;
                return image.has_value();
            },
            60000);
        return image;
    }

    testsupport::TempDir m_dir;
    QWebEngineProfile* m_profile = nullptr;
    QWidget* m_window = nullptr;
    QWebEngineView* m_back = nullptr;
    QWebEngineView* m_front = nullptr;
    PageMarker m_markers;
    std::optional<bool> m_placed;
};

// ---- What a page does to its corner.

struct PageCase {
    const char* name;
    std::string html;
    double zoom;   // the page's zoom factor (the subject's text size)
    Seen covered;  // out of sight: always the marker but where the page truly covers it
    Seen front;    // in front: the marker, or said to be defeated, never nothing
};

std::string Page(const std::string& htmlAttributes, const std::string& head, const std::string& body) {
    return "<!DOCTYPE html><html" + htmlAttributes + "><head>" + head +
           "</head><body style=\"margin:0;background:#f0f0f0;font:16px sans-serif\">"
           "<p style=\"margin:8px\">A stimulus with text</p>"
           "<div style=\"position:absolute;left:40px;top:60px;width:120px;height:80px;background:#3060a0\"></div>" +
           body + "</body></html>";
}

const char* const kCover = "position:fixed;left:0;top:0;width:40px;height:40px;background:#00ff00;z-index:2147483647";

std::vector<PageCase> PageCases() {
    const Seen marker = Seen::Marker;
    const Seen defeated = Seen::Defeated;
    return {
        {"Plain", Page("", "", ""), 1.0, marker, marker},
        {"ContrastFilterOnTheRoot", Page(" style=\"filter:contrast(3)\"", "", ""), 1.0, marker, defeated},
        {"GreyscaleOnTheBody", Page("", "<style>body{filter:grayscale(1)}</style>", ""), 1.0, marker, marker},
        {"OpacityOnTheRoot", Page(" style=\"opacity:0.5\"", "", ""), 1.0, marker, defeated},
        {"BlendModeOnTheRoot", Page(" style=\"mix-blend-mode:difference\"", "", ""), 1.0, marker, defeated},
        {"BackdropFilterOnTheRoot", Page(" style=\"backdrop-filter:invert(1)\"", "", ""), 1.0, marker, marker},
        {"ClipPathOnTheRoot", Page(" style=\"clip-path:inset(5px)\"", "", ""), 1.0, marker, defeated},
        {"MaskOnTheRoot", Page(" style=\"-webkit-mask-image:linear-gradient(transparent,black)\"", "", ""), 1.0, marker,
         defeated},
        {"ScaledRoot", Page(" style=\"transform:scale(1.5)\"", "", ""), 1.0, marker, defeated},
        // The root holds fixed elements and the page is scrolled: the
        // marker is put back at the corner.
        {"ScrolledRootThatHoldsFixedElements",
         Page(" style=\"will-change:transform\"", "",
              "<div style=\"height:4000px\"></div><script>scrollTo(0, 700)</script>"),
         1.0, marker, marker},
        // Its filter would be given back through a transition of a second.
        {"TransitionOfTheRootsFilter",
         Page("", "<style>html{filter:contrast(3) hue-rotate(90deg);transition:filter 1s}</style>", ""), 1.0, marker,
         defeated},
        {"ZoomOfTheRoot", Page(" style=\"zoom:2\"", "", ""), 1.0, marker, marker},
        {"PageZoomedIn", Page("", "", ""), 1.25, marker, marker},
        {"PageZoomedOut", Page("", "", ""), 0.75, marker, marker},
        {"PageAndRootZoomed", Page(" style=\"zoom:1.5\"", "", ""), 1.5, marker, marker},
        // Its own linked sheet is refused too, and ended with the load.
        {"InlineStylesForbidden",
         Page("",
              "<meta http-equiv=\"Content-Security-Policy\" content=\"style-src 'none'\">"
              "<link rel=\"stylesheet\" href=\"page.css\">",
              ""),
         1.0, marker, marker},
        {"EverythingForbidden",
         Page("",
              "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'\">"
              "<link rel=\"stylesheet\" href=\"page.css\">",
              ""),
         1.0, marker, marker},
        {"ImportantRuleForEveryElement", Page("", "<style>* {background:red !important}</style>", ""), 1.0, marker,
         marker},
        {"ImportantRulesThatMoveAndHideEveryElement",
         Page("",
              "<style>body *, body ~ * {display:none !important; position:static !important;"
              " transform:scale(3) !important; opacity:0 !important; transition:all 5s !important;"
              " zoom:4 !important; visibility:hidden !important}</style>",
              ""),
         1.0, marker, marker},
        {"GeneratedContentOfTheRootsChildrenOverTheCorner",
         Page("", std::string("<style>:root > *::after{content:'';") + kCover + "}</style>", ""), 1.0, marker, marker},
        {"DarkColourScheme", Page("", "<meta name=\"color-scheme\" content=\"dark\">", ""), 1.0, marker, marker},
        {"FixedElementOverTheCornerInTheBody", Page("", "", std::string("<div style=\"") + kCover + "\"></div>"), 1.0,
         marker, marker},
        // Its own element comes after the marker, where the page sees it
        // come; the page around the corner has that element's colour, so
        // that the page looks as it did once the marker goes.
        {"FixedElementAppendedToTheRootAfterTheMarker",
         Page("", "",
              std::string("<div style=\"position:fixed;left:0;top:0;width:40px;height:40px;background:#00ff00\">"
                          "</div><script>new MutationObserver(function (records, observer) {"
                          " records.forEach(function (r) { r.addedNodes.forEach(function (n) {"
                          " if (n.localName !== 'zandrel-frame-marker') return; observer.disconnect();"
                          " var d = document.createElement('div'); d.setAttribute('style', '") +
                  kCover +
                  "'); document.documentElement.appendChild(d); }); });"
                  " }).observe(document.documentElement, {childList: true});</script>"),
         1.0, marker, marker},
        // What the page truly puts over the corner: said at once.
        {"RootsGeneratedContentOverTheCorner",
         Page("", std::string("<style>html::after{content:'';") + kCover + "}</style>", ""), 1.0, defeated, defeated},
        {"ModalDialogOverTheCorner",
         Page("", "",
              "<dialog id=\"d\" style=\"position:fixed;left:0;top:0;margin:0;width:60px;height:40px\">x</dialog>"
              "<script>document.getElementById('d').showModal()</script>"),
         1.0, defeated, defeated},
    };
}

class EveryPage : public MarkerWindow, public ::testing::WithParamInterface<std::tuple<PageCase, FrameProof::Where>> {};

// The marker is read back as its colours in a covered view, and in front it
// is read back or said to be defeated, never left unseen; once it goes the
// view's pixels are the page's before it came, with no animation started.
TEST_P(EveryPage, MarkerIsSeenOrSaidDefeatedAndThePageLeftAsItWas) {
    const PageCase& page = std::get<0>(GetParam());
    const FrameProof::Where where = std::get<1>(GetParam());
    QWebEngineView* view = View(where);
    testsupport::WriteAll(m_dir.file("page.css"), "body{color:#102030}");
    ASSERT_TRUE(LoadHtml(view, "page.htm", page.html));
    if (page.zoom != 1.0) view->page()->setZoomFactor(page.zoom);
    ListenForDefeat(view);
    const QImage before = Steady(view);
    const int animations =
        Run(view, QStringLiteral("document.getAnimations().length"), QWebEngineScript::MainWorld).toInt();

    const std::uint64_t serial = m_markers.Next();
    Mark(view, serial, where);
    const Seen seen = Await(view, serial);
    const Seen expected = where == FrameProof::Where::Covered ? page.covered : page.front;
    EXPECT_EQ(seen, expected) << "0 marker, 1 defeated, 2 neither; defeats: " << Defeats(view).toStdString();
    PageMarker::Unmark(view->page(), serial);

    const std::optional<QImage> after = Gone(view, serial);
    ASSERT_TRUE(after.has_value()) << "the marker never went";
    EXPECT_TRUE(*after == before) << "the page is not as it was";
    EXPECT_EQ(Run(view, QStringLiteral("document.getAnimations().length"), QWebEngineScript::MainWorld).toInt(),
              animations);
}

INSTANTIATE_TEST_SUITE_P(Pages, EveryPage,
                         ::testing::Combine(::testing::ValuesIn(PageCases()),
                                            ::testing::Values(FrameProof::Where::Covered, FrameProof::Where::Front)),
                         [](const ::testing::TestParamInfo<EveryPage::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == FrameProof::Where::Covered ? "_Covered" : "_Front");
                         });

class NotAnHtmlDocument : public MarkerWindow, public ::testing::WithParamInterface<FrameProof::Where> {};

// A picture shown as the page itself (its document's root is not HTML's):
// no marker can go into it, which the page says at once.
TEST_P(NotAnHtmlDocument, SaysAtOnceThatItIsDefeated) {
    QWebEngineView* view = View(GetParam());
    ASSERT_TRUE(LoadHtml(view, "picture.svg",
                         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"320\" height=\"240\">"
                         "<rect width=\"320\" height=\"240\" fill=\"#3060a0\"/></svg>"));
    ListenForDefeat(view);
    const std::uint64_t serial = m_markers.Next();
    Mark(view, serial, GetParam());
    EXPECT_EQ(Await(view, serial), Seen::Defeated);
}

INSTANTIATE_TEST_SUITE_P(Pages, NotAnHtmlDocument,
                         ::testing::Values(FrameProof::Where::Covered, FrameProof::Where::Front),
                         [](const ::testing::TestParamInfo<FrameProof::Where>& info) {
                             return std::string(info.param == FrameProof::Where::Covered ? "Covered" : "Front");
                         });

// A page whose script took its root away has nowhere to put a marker: it
// says so at once.
TEST_F(MarkerWindow, APageWithoutARootRefusesTheMarker) {
    ASSERT_TRUE(LoadHtml(m_front, "rootless.htm",
                         "<html><body><script>document.documentElement.remove()</script></body></html>"));
    Mark(m_front, m_markers.Next(), FrameProof::Where::Front);
    ASSERT_TRUE(uitest::WaitFor([&] { return m_placed.has_value(); }, 60000));
    EXPECT_FALSE(*m_placed);
}

class RootEffectAfterTheMarker : public MarkerWindow, public ::testing::WithParamInterface<FrameProof::Where> {};

// The page's own script gives its root a filter as the marker comes: a
// covered page's marker starts over with the filter held off, a page in
// front says at once that it is defeated.
TEST_P(RootEffectAfterTheMarker, IsHeldOffOutOfSightAndSaidInFront) {
    QWebEngineView* view = View(GetParam());
    ASSERT_TRUE(LoadHtml(view, "filters.htm",
                         "<html><body style=\"margin:0;background:#3060a0\"><script>"
                         "new MutationObserver(function (records, observer) {"
                         " records.forEach(function (r) { r.addedNodes.forEach(function (n) {"
                         " if (n.localName !== 'zandrel-frame-marker') return; observer.disconnect();"
                         " requestAnimationFrame(function () { window.filtered = true;"
                         " document.documentElement.style.filter = 'contrast(3)'; }); }); });"
                         " }).observe(document.documentElement, {childList: true});"
                         "</script></body></html>"));
    ListenForDefeat(view);
    const std::uint64_t serial = m_markers.Next();
    Mark(view, serial, GetParam());
    if (GetParam() == FrameProof::Where::Covered) {
        // Seen once the filter is on and held off.
        ASSERT_TRUE(uitest::WaitFor(
            [&] {
                return Run(view, QStringLiteral("window.filtered === true"), QWebEngineScript::MainWorld).toBool() &&
                       m_markers.Shows(view, serial);
            },
            60000));
    } else {
        EXPECT_EQ(Await(view, serial), Seen::Defeated);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, RootEffectAfterTheMarker,
                         ::testing::Values(FrameProof::Where::Covered, FrameProof::Where::Front),
                         [](const ::testing::TestParamInfo<FrameProof::Where>& info) {
                             return std::string(info.param == FrameProof::Where::Covered ? "Covered" : "Front");
                         });

}  // namespace
