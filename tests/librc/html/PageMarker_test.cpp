// The frame marker through the real web engine: read back as its colours
// whatever a page does to its corner (or, in front, said to be defeated at
// once), the page left exactly as it was once it goes, and never put in a
// page before the page shows what it brought.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWidget>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "PageMarker.h"
#include "TestSupport.h"
#include "UiHarness.h"
#include "WebEngineTestEnv.h"

namespace {

// ---- Pictures

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

void Be32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void PngChunk(std::string& out, const char* type, const std::string& data) {
    Be32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    Be32(out, Crc32(body));
}

// A picture of one colour (0xRRGGBB) as a PNG whose pixels are stored
// uncompressed: as large as its size says, every byte read and decoded.
std::string Png(int width, int height, std::uint32_t rgb) {
    std::string raw;
    raw.reserve(static_cast<size_t>(height) * (1 + 3 * static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        for (int x = 0; x < width; ++x) {
            raw += static_cast<char>((rgb >> 16) & 0xFF);
            raw += static_cast<char>((rgb >> 8) & 0xFF);
            raw += static_cast<char>(rgb & 0xFF);
        }
    }
    std::string z = "\x78\x01";
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521u;
        b = (b + a) % 65521u;
    }
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n >= raw.size();
        z += static_cast<char>(last ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        if (last) break;
    }
    Be32(z, (b << 16) | a);
    std::string ihdr;
    Be32(ihdr, static_cast<std::uint32_t>(width));
    Be32(ihdr, static_cast<std::uint32_t>(height));
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    PngChunk(png, "IHDR", ihdr);
    PngChunk(png, "IDAT", z);
    PngChunk(png, "IEND", "");
    return png;
}

// ---- A scheme whose answers the test holds back until it lets them go: a
// picture, a font or a style sheet still on its way for as long as a test
// needs, with no clock involved.

const char* const kHeld = "held";

const bool g_heldRegistered = [] {
    QWebEngineUrlScheme scheme(kHeld);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
}();

class HeldScheme final : public QWebEngineUrlSchemeHandler {
public:
    void Put(const QString& path, const QByteArray& mime, const QByteArray& bytes, bool held) {
        m_files[path] = File{mime, bytes, held, {}};
    }
    void Release(const QString& path) {
        File& file = m_files[path];
        file.held = false;
        for (const QPointer<QWebEngineUrlRequestJob>& job : file.waiting)
            if (job) Answer(job, file);
        file.waiting.clear();
    }
    // The requests of a path that wait for it.
    int Waiting(const QString& path) {
        int count = 0;
        for (const auto& job : m_files[path].waiting) count += job ? 1 : 0;
        return count;
    }
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const auto found = m_files.find(job->requestUrl().path());
        if (found == m_files.end()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        if (found->second.held)
            found->second.waiting.emplace_back(job);
        else
            Answer(job, found->second);
    }

private:
    struct File {
        QByteArray mime;
        QByteArray bytes;
        bool held = false;
        std::vector<QPointer<QWebEngineUrlRequestJob>> waiting;
    };
    static void Answer(QWebEngineUrlRequestJob* job, const File& file) {
        auto* body = new QBuffer(job);
        body->setData(file.bytes);
        job->reply(file.mime, body);
    }
    std::map<QString, File> m_files;
};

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
        m_profile->installUrlSchemeHandler(kHeld, &m_held);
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

    // The first image of the view that shows the marker (none: the page
    // said it is defeated, or a broken test's bound passed).
    std::optional<QImage> AwaitImage(QWebEngineView* view, std::uint64_t serial) {
        std::optional<QImage> image;
        bool defeated = false;
        uitest::WaitFor(
            [&] {
                QImage now = Image(view);
                if (FrameProof::ShowsMarker(now.pixel(1, 1) & 0xFFFFFFu, now.pixel(4, 1) & 0xFFFFFFu, serial))
                    image = now;
                else
                    defeated = !Defeats(view).isEmpty();
                return image.has_value() || defeated;
            },
            60000);
        return image;
    }
    // The markers put in the page so far, as the page's own scripts see
    // them come.
    int MarkersPut(QWebEngineView* view) {
        return Run(view, QStringLiteral("window.markersPut"), QWebEngineScript::MainWorld).toInt();
    }

    testsupport::TempDir m_dir;
    HeldScheme m_held;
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

// ---- What a page brings.

constexpr std::uint32_t kPictureColour = 0x00C000;

// The picture's colour is at that point of the image (a picture drawn
// through a cross-fade may round each channel by one).
::testing::AssertionResult ShowsPicture(const QImage& image, int x, int y) {
    const QRgb seen = image.pixel(x, y);
    const auto near = [](int a, int b) { return a - b <= 2 && b - a <= 2; };
    if (near(qRed(seen), (kPictureColour >> 16) & 0xFF) && near(qGreen(seen), (kPictureColour >> 8) & 0xFF) &&
        near(qBlue(seen), kPictureColour & 0xFF))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the colour at " << x << "," << y << " is " << std::hex
                                         << (seen & 0xFFFFFFu);
}

// A page of the held scheme whose own script counts the markers put in it.
const char* const kWritablePage =
    "<!DOCTYPE html><html><head><script>window.markersPut = 0; new MutationObserver(function (records) {"
    " records.forEach(function (r) { r.addedNodes.forEach(function (n) {"
    " if (n.localName === 'zandrel-frame-marker') ++window.markersPut; }); });"
    " }).observe(document.documentElement, {childList: true});</script>"
    "</head>"
    "<body style=\"margin:0;background:#f0f0f0\"></body></html>";

class WhatAPageBrings : public MarkerWindow {
protected:
    void SetUp() override {
        MarkerWindow::SetUp();
        m_held.Put("/page.htm", "text/html", kWritablePage, false);
        m_held.Put("/picture.png", "image/png", QByteArray::fromStdString(Png(100, 100, kPictureColour)), true);
        m_held.Put("/second.png", "image/png", QByteArray::fromStdString(Png(100, 100, kPictureColour)), true);
        m_held.Put("/sheet.css", "text/css", ".sheet{width:100px;height:100px;background:#00c000}", true);
        // Not a font: it fails once it comes, which settles it as well.
        m_held.Put("/font.woff", "font/woff", "not a font", true);
    }
    // The page, proven once as the page window proves a page before it
    // writes to it.
    bool LoadWritable() {
        if (!Load(m_front, QUrl(QStringLiteral("held:/page.htm")))) return false;
        const std::uint64_t serial = m_markers.Next();
        Mark(m_front, serial, FrameProof::Where::Front);
        if (!AwaitImage(m_front, serial)) return false;
        PageMarker::Unmark(m_front->page(), serial);
        if (!Gone(m_front, serial)) return false;
        return MarkersPut(m_front) == 1;
    }
    // A body write and its marker in one task, as the page window sends a
    // write to the page in front.
    void WriteAndMark(const std::string& body, std::uint64_t serial) {
        Run(m_front, QStringLiteral("document.body.innerHTML = '%1';").arg(QString::fromStdString(body)) +
                         PageMarker::MarkScript(serial, FrameProof::Where::Front));
    }
    // The held file was asked for, and the page drew frames since.
    void WaitAsked(const QString& path) {
        ASSERT_TRUE(uitest::WaitFor([&] { return m_held.Waiting(path) > 0; }, 60000)) << path.toStdString();
        Frames(m_front, 5);
    }
};

struct BroughtCase {
    const char* name;
    std::string body;   // written into the page in front
    const char* held;   // what it waits for, held until the test lets it go
    bool waits;         // the marker waits for it
    bool pictureAtBox;  // the picture's colour is at the box's middle
};

// A box at the same place for every case.
std::string Box(const std::string& inner) {
    return "<div style=\"position:absolute;left:20px;top:20px;width:100px;height:100px\">" + inner + "</div>";
}

std::vector<BroughtCase> BroughtCases() {
    return {
        {"Picture", Box("<img src=\"picture.png\" width=\"100\" height=\"100\" style=\"display:block\">"),
         "/picture.png", true, true},
        {"PictureOfASourceSet",
         Box("<img srcset=\"picture.png 1x\" width=\"100\" height=\"100\" style=\"display:block\">"), "/picture.png",
         true, true},
        {"PictureElement",
         Box("<picture><source srcset=\"picture.png\" type=\"image/png\"><img src=\"missing.png\""
             " width=\"100\" height=\"100\" style=\"display:block\"></picture>"),
         "/picture.png", true, true},
        {"ImageInput",
         Box("<input type=\"image\" src=\"picture.png\" style=\"display:block;width:100px;height:100px;"
             "border:0;padding:0;margin:0\">"),
         "/picture.png", true, true},
        {"SvgImage",
         Box("<svg width=\"100\" height=\"100\" style=\"display:block\"><image href=\"picture.png\""
             " width=\"100\" height=\"100\"/></svg>"),
         "/picture.png", true, true},
        {"CssBackground",
         Box("<div style=\"width:100px;height:100px;background:url(picture.png) 0 0/100% 100%\"></div>"),
         "/picture.png", true, true},
        {"CssBackgroundOfARule",
         Box("<style>.ruled{width:100px;height:100px;background:url(picture.png) 0 0/100% 100%}</style>"
             "<div class=\"ruled\"></div>"),
         "/picture.png", true, true},
        {"CssBackgroundThroughAVariable",
         Box("<style>:root{--picture:url(picture.png)} .variable{width:100px;height:100px;"
             "background:var(--picture) 0 0/100% 100%}</style><div class=\"variable\"></div>"),
         "/picture.png", true, true},
        {"CssBackgroundOfAnAnimation",
         Box("<style>@keyframes shown{from{background-image:url(picture.png)}to{background-image:url(picture.png)}}"
             " .animated{width:100px;height:100px;background-size:100% 100%;animation:shown 1s infinite}</style>"
             "<div class=\"animated\"></div>"),
         "/picture.png", true, true},
        {"LegacyBackgroundAttribute",
         Box("<table background=\"picture.png\" width=\"100\" height=\"100\" cellspacing=\"0\"><tr><td>"
             "</td></tr></table>"),
         "/picture.png", true, true},
        {"GeneratedContentPicture",
         Box("<style>.generated::before{content:url(picture.png);display:block}</style>"
             "<div class=\"generated\"></div>"),
         "/picture.png", true, true},
        {"LazyPictureInView",
         Box("<img loading=\"lazy\" src=\"picture.png\" width=\"100\" height=\"100\""
             " style=\"display:block\">"),
         "/picture.png", true, true},
        {"StyleSheet", Box("<link rel=\"stylesheet\" href=\"sheet.css\"><div class=\"sheet\"></div>"), "/sheet.css",
         true, true},
        {"WebFont",
         Box("<style>@font-face{font-family:Held;src:url(font.woff)}</style>"
             "<p style=\"font-family:Held\">text</p>"),
         "/font.woff", true, false},
        // What it would never see, or would wait for for ever.
        {"LazyPictureFarOutOfView", "<div style=\"height:5000px\"></div><img loading=\"lazy\" src=\"picture.png\">",
         "/picture.png", false, false},
        {"PictureFarOutOfView", "<img src=\"picture.png\" style=\"position:absolute;left:0;top:3000px\">",
         "/picture.png", false, false},
        {"PictureNotDrawn", "<div style=\"display:none\"><img src=\"picture.png\"></div>", "/picture.png", false,
         false},
        {"LazyPictureClippedAway",
         "<div style=\"position:absolute;left:20px;top:20px;width:50px;height:50px;overflow:hidden\">"
         "<img loading=\"lazy\" src=\"picture.png\" width=\"50\" height=\"50\""
         " style=\"position:absolute;left:60px;top:0\"></div>",
         "/picture.png", false, false},
        {"StyleSheetOfATypeNotRead",
         Box("<link rel=\"stylesheet\" type=\"text/plain\" href=\"sheet.css\"><div class=\"sheet\"></div>"),
         "/sheet.css", false, false},
        {"PictureThatFails", Box("<img src=\"missing.png\" width=\"100\" height=\"100\">"), "/picture.png", false,
         false},
        {"SvgPictureWithAnAddressNoneCanRead",
         Box("<svg width=\"100\" height=\"100\"><image href=\"http://[\" width=\"100\" height=\"100\"/></svg>"),
         "/picture.png", false, false},
    };
}

class EveryThingBrought : public WhatAPageBrings, public ::testing::WithParamInterface<BroughtCase> {};

// A write to the page in front and its marker go in one task: the marker
// comes only once what the write brought is there, and the first image
// that shows the marker shows the picture; what is not drawn, or will never
// come, is not waited for.
TEST_P(EveryThingBrought, TheMarkerComesWithWhatTheWriteBrought) {
    const BroughtCase& c = GetParam();
    ASSERT_TRUE(LoadWritable());
    ListenForDefeat(m_front);
    const std::uint64_t serial = m_markers.Next();
    WriteAndMark(c.body, serial);
    if (c.waits) {
        WaitAsked(c.held);
        EXPECT_FALSE(m_markers.Shows(m_front, serial));
        EXPECT_EQ(MarkersPut(m_front), 1) << "a marker came before what the write brought";
        m_held.Release(c.held);
    }
    const std::optional<QImage> image = AwaitImage(m_front, serial);
    ASSERT_TRUE(image.has_value()) << "defeats: " << Defeats(m_front).toStdString();
    if (c.pictureAtBox) {
        EXPECT_TRUE(ShowsPicture(*image, 70, 70));
    }
    m_held.Release(c.held);
}

INSTANTIATE_TEST_SUITE_P(Writes, EveryThingBrought, ::testing::ValuesIn(BroughtCases()),
                         [](const ::testing::TestParamInfo<BroughtCase>& info) { return info.param.name; });

// The page's first marker comes with a write (the marker's machinery comes
// into the page after what the write asked for): it waits all the same.
TEST_F(WhatAPageBrings, ThePagesFirstMarkerWaitsForWhatItsWriteBrought) {
    ASSERT_TRUE(Load(m_front, QUrl(QStringLiteral("held:/page.htm"))));
    const std::uint64_t serial = m_markers.Next();
    WriteAndMark(Box("<link rel=\"stylesheet\" href=\"sheet.css\"><div class=\"sheet\">"
                     "<img src=\"picture.png\" width=\"50\" height=\"50\" style=\"display:block\"></div>"),
                 serial);
    WaitAsked("/sheet.css");
    WaitAsked("/picture.png");
    m_held.Release("/sheet.css");
    Frames(m_front, 5);
    EXPECT_FALSE(m_markers.Shows(m_front, serial));
    EXPECT_EQ(MarkersPut(m_front), 0);
    m_held.Release("/picture.png");
    const std::optional<QImage> image = AwaitImage(m_front, serial);
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(ShowsPicture(*image, 45, 45));
    EXPECT_TRUE(ShowsPicture(*image, 95, 95));
}

// A covered page still loading: its marker waits for the load, which waits
// for its picture.
TEST_F(WhatAPageBrings, ACoveredPagesMarkerWaitsForItsLoad) {
    m_held.Put("/loading.htm", "text/html",
               QByteArray("<html><body style=\"margin:0\">") +
                   Box("<img src=\"picture.png\" width=\"100\""
                       " height=\"100\" style=\"display:block\">")
                       .c_str() +
                   "</body></html>",
               false);
    bool loaded = false;
    QObject::connect(m_back->page(), &QWebEnginePage::loadFinished, [&] { loaded = true; });
    m_back->load(QUrl(QStringLiteral("held:/loading.htm")));
    ASSERT_TRUE(uitest::WaitFor([&] { return m_held.Waiting("/picture.png") > 0; }, 60000));
    const std::uint64_t serial = m_markers.Next();
    Mark(m_back, serial, FrameProof::Where::Covered);
    Frames(m_back, 5);
    EXPECT_FALSE(m_markers.Shows(m_back, serial));
    EXPECT_FALSE(loaded);
    m_held.Release("/picture.png");
    const std::optional<QImage> image = AwaitImage(m_back, serial);
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(ShowsPicture(*image, 70, 70));
}

// A marker asked for again under a later serial, or taken away, while it
// waits never comes; the later one does.
TEST_F(WhatAPageBrings, AMarkerReplacedOrTakenAwayWhileItWaitsNeverComes) {
    ASSERT_TRUE(LoadWritable());
    const std::uint64_t first = m_markers.Next();
    WriteAndMark(Box("<img src=\"picture.png\" width=\"100\" height=\"100\">"), first);
    WaitAsked("/picture.png");
    const std::uint64_t second = m_markers.Next();
    Mark(m_front, second, FrameProof::Where::Front);
    Frames(m_front, 5);
    EXPECT_EQ(MarkersPut(m_front), 1);
    m_held.Release("/picture.png");
    ASSERT_TRUE(AwaitImage(m_front, second).has_value());
    EXPECT_EQ(MarkersPut(m_front), 2) << "the replaced marker came";
    PageMarker::Unmark(m_front->page(), second);
    ASSERT_TRUE(Gone(m_front, second).has_value());

    const std::uint64_t third = m_markers.Next();
    WriteAndMark(Box("<img src=\"second.png\" width=\"100\" height=\"100\">"), third);
    WaitAsked("/second.png");
    PageMarker::Unmark(m_front->page(), third);
    m_held.Release("/second.png");
    // The picture drawn proves the page past its wait.
    ASSERT_TRUE(uitest::WaitFor([&] { return bool(ShowsPicture(Image(m_front), 70, 70)); }, 60000));
    Frames(m_front, 5);
    EXPECT_FALSE(m_markers.Shows(m_front, third));
    EXPECT_EQ(MarkersPut(m_front), 2) << "the marker taken away came";

    const std::uint64_t fourth = m_markers.Next();
    Mark(m_front, fourth, FrameProof::Where::Front);
    EXPECT_TRUE(AwaitImage(m_front, fourth).has_value());
}

// A style sheet that a page script added after the load, still on its way
// when the page's first marker comes, is waited for as well.
TEST_F(WhatAPageBrings, AStyleSheetThePageAddedBeforeItsFirstMarkerIsWaitedFor) {
    m_held.Put("/adds.htm", "text/html",
               QByteArray("<html><body style=\"margin:0\">") + Box("<div class=\"sheet\"></div>").c_str() +
                   "<script>onload = function () { var l = document.createElement('link'); l.rel = 'stylesheet';"
                   " l.href = 'sheet.css'; document.head.appendChild(l); };</script></body></html>",
               false);
    ASSERT_TRUE(Load(m_front, QUrl(QStringLiteral("held:/adds.htm"))));
    ASSERT_TRUE(uitest::WaitFor([&] { return m_held.Waiting("/sheet.css") > 0; }, 60000));
    const std::uint64_t serial = m_markers.Next();
    Mark(m_front, serial, FrameProof::Where::Front);
    Frames(m_front, 5);
    EXPECT_FALSE(m_markers.Shows(m_front, serial));
    m_held.Release("/sheet.css");
    const std::optional<QImage> image = AwaitImage(m_front, serial);
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(ShowsPicture(*image, 70, 70));
}

// A covered page whose root's filter is on its way through a transition
// when the marker is asked for: the transition ends as the page wanted
// (holding the filter off would have cancelled it), then the marker comes.
TEST_F(MarkerWindow, ACoveredRootsTransitionUnderWayEndsBeforeTheMarker) {
    ASSERT_TRUE(LoadHtml(m_back, "fading.htm",
                         "<html><head><style>html{transition:filter 2s linear}</style></head>"
                         "<body style=\"margin:0;background:#3060a0\"><script>"
                         "window.ended = 0; window.cancelled = 0;"
                         "addEventListener('transitionend', function () { ++window.ended; });"
                         "addEventListener('transitioncancel', function () { ++window.cancelled; });"
                         "onload = function () { document.documentElement.style.filter = 'contrast(3)'; };"
                         "</script></body></html>"));
    const std::uint64_t serial = m_markers.Next();
    Mark(m_back, serial, FrameProof::Where::Covered);
    ASSERT_EQ(Await(m_back, serial), Seen::Marker);
    EXPECT_EQ(Run(m_back, QStringLiteral("window.ended + ' ' + window.cancelled"), QWebEngineScript::MainWorld)
                  .toString()
                  .toStdString(),
              "1 0");
}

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

// A large picture written into the page in front, read from its file: the
// first image that shows the write's marker shows the picture, and no image
// shows the picture before the marker (the marker would then come a frame
// or more after the picture the subject answers to).
TEST_F(MarkerWindow, ALargePictureWrittenInFrontIsInTheFirstImageOfItsMarker) {
    testsupport::WriteAll(m_dir.file("large.png"), Png(2000, 1500, kPictureColour));
    ASSERT_TRUE(LoadHtml(m_front, "large.htm", "<html><body style=\"margin:0;background:#f0f0f0\"></body></html>"));
    const std::uint64_t serial = m_markers.Next();
    Run(m_front, QStringLiteral("document.body.innerHTML = '<img src=\"large.png\" style=\"position:absolute;"
                                "left:20px;top:20px;width:200px;height:150px\">';") +
                     PageMarker::MarkScript(serial));
    std::optional<QImage> image;
    bool pictureFirst = false;
    ASSERT_TRUE(uitest::WaitFor(
        [&] {
            QImage now = Image(m_front);
            const bool marked =
                FrameProof::ShowsMarker(now.pixel(1, 1) & 0xFFFFFFu, now.pixel(4, 1) & 0xFFFFFFu, serial);
            if (!marked && ShowsPicture(now, 120, 95)) pictureFirst = true;
            if (marked) image = now;
            return image.has_value();
        },
        60000));
    EXPECT_FALSE(pictureFirst) << "an image showed the picture before its marker";
    EXPECT_TRUE(ShowsPicture(*image, 120, 95));
}

}  // namespace
