#include "PageTrust.h"

#include <utility>

void PageTrust::MainFrameLoadStarted(std::string_view address) {
    m_hasIncoming = true;
    m_incoming = std::string(address);
    m_incomingTrusted = IsExperimentFile(address);
    m_incomingForeign = false;
}

void PageTrust::FrameLoad(std::string_view address) {
    if (!IsForeign(address)) return;
    // Which document the frame belongs to, the one shown or the one coming,
    // is not told: both lose their commands.
    m_shownForeign = true;
    if (m_hasIncoming) m_incomingForeign = true;
}

void PageTrust::Committed(std::string_view address, bool ownerAsked) {
    if (m_hasIncoming) {
        EndShown();
        m_refused = std::exchange(m_refusedIncoming, 0);
        m_shownForeign = m_incomingForeign;
    } else {
        // The same document: what its frames showed stays with it.
        m_shownForeign = m_shownForeign || m_incomingForeign;
    }
    m_hasShown = true;
    m_shown = std::string(address);
    m_shownTrusted = IsExperimentFile(address);
    m_hasIncoming = false;
    m_incomingTrusted = false;
    m_incomingForeign = false;
    if (ownerAsked) m_covered = false;
}

void PageTrust::Abandoned() {
    if (m_refusedIncoming > 0) m_reports.push_back({m_incoming, m_refusedIncoming});
    m_refusedIncoming = 0;
    m_hasIncoming = false;
    m_incomingTrusted = false;
    m_incomingForeign = false;
}

void PageTrust::ErrorPage() {
    EndShown();
    m_hasShown = false;
    m_shown.clear();
    m_shownTrusted = false;
    m_shownForeign = false;
    Abandoned();
}

void PageTrust::RunnerPageComing() { m_covered = true; }

void PageTrust::RenderProcessGone() { ErrorPage(); }

void PageTrust::Close() { EndShown(); }

void PageTrust::EndShown() {
    if (m_refused > 0) m_reports.push_back({m_shown, m_refused});
    m_refused = 0;
}

bool PageTrust::MayCommand() const {
    if (m_owner == Owner::Runner) return true;
    if (m_covered || !m_hasShown || !m_shownTrusted || m_shownForeign) return false;
    return !m_hasIncoming || (m_incomingTrusted && !m_incomingForeign);
}

bool PageTrust::TakeCommand() {
    if (MayCommand()) return true;
    // With no document shown, a command can only come from the one loading
    // (a page prepared behind whose script runs as it loads): it is charged
    // to that one, by its name.
    if (!m_hasShown && m_hasIncoming)
        ++m_refusedIncoming;
    else
        ++m_refused;
    return false;
}

std::vector<PageTrust::Refusals> PageTrust::TakeRefusals() { return std::exchange(m_reports, {}); }
