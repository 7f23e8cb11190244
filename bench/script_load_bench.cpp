// Time to load a script for one subject's group, as the runner does before a
// run: 10,000 and 20,000 trial rows, a full settings group over
// SETTINGS_COMMON, 10 trial commands. Prints median and max of several cold
// loads (INI cache emptied each time) and the ratio of the two sizes, which
// stays near 2 when nothing is re-read per key or per row. Then the same
// script with 1,000 rows of 20, 80 and 320 columns (labs keep stimulus
// attributes as columns): the time per cell stays flat as the rows widen.
// Each judged row prints yes or NO, and the program exits 1 when one misses.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "IniFile.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "ScriptZandrel.h"

namespace {

// The first five columns are the ones the commands use; the rest are
// attributes nobody reads during the run, as a lab keeps them.
std::string MakeScript(const std::filesystem::path& folder, int rows, int columns = 5) {
    const std::filesystem::path path =
        folder / ("bench" + std::to_string(rows) + "x" + std::to_string(columns) + ".spt");
    std::ofstream out(path, std::ios::binary);
    out << "[INFORMATION]\r\nAUTHOR=bench\r\nTITLE=load\r\n";
    out << "[TRIAL_DATA]\r\nFIELDS=<WORD><PICTURE><SOUND><ANSWER><FREQ>";
    for (int c = 6; c <= columns; ++c) out << "<ATTR" << c << ">";
    out << "\r\n";
    for (int r = 1; r <= rows; ++r) {
        out << "TRIAL" << r << "=<word" << r << "><pic" << r << ".bmp><snd" << r << ".wav><"
            << (r % 2 ? "LEFT" : "RIGHT") << "><" << (r * 7) % 1000 << ">";
        for (int c = 6; c <= columns; ++c) out << "<v" << (r * 31 + c) % 997 << ">";
        out << "\r\n";
    }
    out << "[SETTINGS_COMMON]\r\n"
           "INSTRUCTION_FORMAT=<intro.txt><FONT Arial><SIZE 20><BKCOLOR 0x000000><TXTCOLOR 0xffffff><POSITION "
           "HCenter|VCenter>\r\n"
           "FINAL_MESSAGE_FORMAT=<final.txt><SIZE 24>\r\n"
           "IMAGE_FORMAT=<BKCOLOR 0x0000ff><POSITION Right|Bottom>\r\n"
           "SOUND_FEEDBACK=<POSITIVE good.wav><NEGATIVE bad.wav><NO_RESPONSE #SOUND>\r\n"
           "DISPLAY_FEEDBACK=<POSITIVE ok.bmp><NEGATIVE #PICTURE>\r\n";
    out << "[SETTINGS_GROUP1]\r\n"
           "TEXT_FORMAT=<FONT Courier><SIZE 32><TXTCOLOR 0xffff00><POSITION Left|Top>\r\n"
        << "TRAINING_ORDER=<RANDOM 1-" << std::min(rows, 20) << ">\r\n"
        << "TRIAL_ORDER=<1-" << rows / 2 << "><RANDOM " << rows / 2 + 1 << "-" << rows << ">\r\n"
        << "RESPONSE_FORMAT=<#WORD><#4><#FREQ><RT>\r\n"
           "INPUT=<LEFT CK_A VK_LSHIFT BK_01><RIGHT CK_L VK_RSHIFT BK_02>\r\n"
           "CORRECT=<#ANSWER>\r\n"
           "TEXT_FEEDBACK=<POSITIVE Bravo><NEGATIVE Wrong><NO_RESPONSE Faster>\r\n"
           "PAUSE=500\r\n"
           "BREAK_INFO=<100 BREAK_A>\r\n";
    out << "[TRIAL_EVENTS]\r\n"
           "X10=CLEAR_SCREEN<0x000000>\r\nX20=DISPLAY_TEXT<+>\r\nX30=WAIT<500>\r\nX40=CLEAR_SCREEN<0x000000>\r\n"
           "X50=DISPLAY_FILEBMP<#PICTURE>\r\nX60=PLAY_SOUND<#SOUND><VOLUME 80>\r\nX70=START_CHRONO\r\n"
           "X80=GET_INPUT<DELAY 2000>\r\nX90=CLEAR_SCREEN<0x000000>\r\nX100=WAIT<200>\r\n";
    out << "[BREAK_A]\r\nX10=DISPLAY_TEXT<pause.txt>\r\nX20=WAIT<5000>\r\n";
    out.close();
    // A script is written well before a run. The INI layer checks a file
    // changed in the last seconds byte for byte on every look-up, which is
    // not what a run meets.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
    return path.string();
}

struct Figures {
    double median = 0, max = 0;
};

Figures Measure(const std::string& path, int runs, int rows) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        platform::IniFile::ClearCache();
        auto start = std::chrono::steady_clock::now();
        ScriptZandrel script;
        bool ok = script.Open(path.c_str(), 1, false);
        auto end = std::chrono::steady_clock::now();
        if (!ok || script.GetTrialCount() != rows) {
            std::fprintf(stderr, "load failed for %d rows\n", rows);
            std::exit(1);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
    // An optional first argument replaces the 10,000 rows (20,000 become twice it).
    const int base = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10000;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zandrel-script-load-bench";
    std::filesystem::create_directories(folder);
    LibResourceString strings;
    LogExperiment::SetFolderOverride(folder.string());
    LogExperiment log;
    log.Create("ZandrelExperiment.log", true);

    const int runs = 7;
    const std::string small = MakeScript(folder, base);
    const std::string large = MakeScript(folder, 2 * base);
    Measure(small, 1, base);  // warm-up
    const Figures a = Measure(small, runs, base);
    const Figures b = Measure(large, runs, 2 * base);
    double load[1] = {0};
    if (getloadavg(load, 1) != 1) load[0] = -1;
    std::printf("script load, one group, %d runs each; machine load (1 min) %.2f on %u cores\n", runs, load[0],
                std::thread::hardware_concurrency());
    std::printf("%d rows: median %.1f ms, max %.1f ms\n", base, a.median, a.max);
    std::printf("%d rows: median %.1f ms, max %.1f ms\n", 2 * base, b.median, b.max);
    const double ratio = b.median / a.median;
    std::printf("ratio %d/%d (median): %.2f\n", 2 * base, base, ratio);
    bool met = true;
    auto verdict = [&met](bool ok) {
        met = met && ok;
        return ok ? "yes" : "NO";
    };
    // Twice the rows may cost twice the time and a little more (a larger
    // file, larger tables), never a square.
    std::printf("load linearity (%d rows <= 2.2 x %d rows): %s\n", 2 * base, base, verdict(ratio <= 2.2));

    // Wide tables: 1,000 rows (a tenth of the base) at 20, 80 and 320 columns.
    const int wideRows = std::max(2, base / 10);
    const int widths[] = {20, 80, 320};
    double perCell[3] = {};
    for (int w = 0; w < 3; ++w) {
        const std::string path = MakeScript(folder, wideRows, widths[w]);
        const Figures f = Measure(path, runs, wideRows);
        perCell[w] = f.median * 1000.0 / (static_cast<double>(wideRows) * widths[w]);
        std::printf("%d rows x %d columns: median %.1f ms, max %.1f ms, %.3f us per cell\n", wideRows, widths[w],
                    f.median, f.max, perCell[w]);
    }
    const double widening = perCell[2] / perCell[0];
    std::printf("cost per cell flat (320 columns <= 1.3 x 20 columns, %.2f): %s\n", widening, verdict(widening <= 1.3));
    // The usual size of a large table loads well within a subject's patience.
    const std::string usual = MakeScript(folder, base, 20);
    const Figures u = Measure(usual, runs, base);
    std::printf("%d rows x 20 columns: median %.1f ms, max %.1f ms; within 250 ms: %s\n", base, u.median, u.max,
                verdict(u.median <= 250.0));
    std::filesystem::remove_all(folder);
    return met ? 0 : 1;
}
