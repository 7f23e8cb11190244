/*
 * Shows the progress of a run in the strip: a bar with no text and a plain-text status label, both
 * driven by OnExpeProgress. Texts arrive as raw bytes from the language file or the engine and are
 * decoded for display in SetStatusText. The getters read back the bar's range and position and the
 * label's text for checks. The view starts at 0..100 with the Esc hint shown, and a message whose
 * index is 0 resizes the bar before the position moves.
 */
#include "SExpeView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <cassert>
#include <limits>

#include "LibResourceString.h"
#include "RunnerWindow.h"
#include "TextCodec.h"

SExpeView::SExpeView(QWidget* parent)
    : QWidget(parent),
      m_strings(LibResourceString::GetInstance()),
      m_progress(new QProgressBar(this)),
      m_status(new QLabel(this)) {
    assert(m_strings != nullptr);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    // Plain text: engine or language text is shown as it stands, never taken as markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_progress, 2);
    layout->addWidget(m_status, 1);
    SetStatusText(m_strings->GetString("IDS_PRESS_ESC_TO_CANCEL").c_str());
}

// A negative count gives an empty range, e.g. -5 becomes 0..0.
void SExpeView::SetProgressRange(int count) { m_progress->setRange(0, std::max(count, 0)); }

void SExpeView::SetProgressPos(int pos) {
    // Held at the ends of the current range: with 0..20, a position of 25 shows as 20 and -3 as 0.
    m_progress->setValue(std::clamp(pos, m_progress->minimum(), m_progress->maximum()));
}

void SExpeView::SetStatusText(const char* text) {
    // A null text shows as an empty label.
    m_status->setText(QString::fromStdString(platform::DecodeForDisplay(text ? text : "")));
}

void SExpeView::OnExpeProgress(int first, int second) {
    // Only a pair whose two values are equal can be a special code; an equal pair that is no code,
    // such as (5, 5), falls through and counts as a trial.
    if (first == second) {
        switch (first) {
            case PROGRESS_CHECKING_SCRIPT:
                SetStatusText(m_strings->GetString("IDS_CHECKING_SCRIPT").c_str());
                return;
            case PROGRESS_SIMULATION: {
                const std::string text =
                    m_strings->GetString("IDS_SIMULATION") + " : " + m_strings->GetString("IDS_PRESS_ESC_TO_CANCEL");
                SetStatusText(text.c_str());
                return;
            }
            case PROGRESS_SHOW_ESC:
                SetStatusText("[esc]");
                return;
            case PROGRESS_CLEAR_STATUS:
                SetStatusText("");
                return;
            default:
                break;
        }
    }
    // Trace: (0, 20) sets the range to 0..20 and the position to 1; (19, 20) moves it to 20, the
    // full bar.
    if (first == 0) SetProgressRange(second);
    // i + 1 computed without overflow for the largest index.
    SetProgressPos(first == std::numeric_limits<int>::max() ? first : first + 1);
}

int SExpeView::GetProgressMinimum() const { return m_progress->minimum(); }
int SExpeView::GetProgressMaximum() const { return m_progress->maximum(); }
int SExpeView::GetProgressPos() const { return m_progress->value(); }
std::string SExpeView::GetStatusText() const { return m_status->text().toStdString(); }
