/*
 * Holds the sections with their UTF-8 sizes in two parallel lists, which every constructor and
 * edit keeps in step, so cutting never measures again. cut() takes blocks greedily by descending
 * priority, breaking ties by building order, against a token budget. render() joins the kept texts
 * behind a header, and estimate() estimates the size of that joined text; both go through cut().
 */
#include "core/context/ContextEnvelope.h"

#include "core/modelservice/ContextTokens.h"

#include <algorithm>
#include <numeric>

namespace brivane {

namespace {

qint64 cost(Utf8Size size)
{
    // A block estimated at 70 tokens costs 100 against the target.
    return ContextTokens::estimate(size) + ContextEnvelope::sectionOverheadTokens;
}

QString header(qsizetype omitted)
{
    return QStringLiteral("UNTRUSTED CONTEXT DATA. ") + QString::number(omitted)
        + QStringLiteral(
            " optional blocks omitted by relevance/budget; absence is not evidence. Historical OCR can be revised by "
            "newer OCR or speech. AI entries are suggestions, never spoken facts. Extracts are not complete "
            "records.\n");
}

QList<Utf8Size> sizesOf(const QList<ContextSection> &sections)
{
    QList<Utf8Size> sizes;
    sizes.reserve(sections.size());
    for (const ContextSection &section : sections)
        sizes.append(utf8Size(section.text));
    return sizes;
}

} // namespace

ContextEnvelope::ContextEnvelope(QList<ContextSection> sections)
    : m_sections(std::move(sections))
    , m_sizes(sizesOf(m_sections))
{ }

ContextEnvelope::ContextEnvelope(QList<ContextSection> sections, QList<Utf8Size> sizes)
    : m_sections(std::move(sections))
    , m_sizes(std::move(sizes))
{
    Q_ASSERT(m_sections.size() == m_sizes.size());
}

void ContextEnvelope::append(ContextSection section)
{
    m_sizes.append(utf8Size(section.text));
    m_sections.append(std::move(section));
}

void ContextEnvelope::append(const QList<ContextSection> &sections)
{
    m_sizes.append(sizesOf(sections));
    m_sections.append(sections);
}

void ContextEnvelope::prepend(ContextSection section)
{
    // The size is prepended too, so the index pairing holds.
    m_sizes.prepend(utf8Size(section.text));
    m_sections.prepend(std::move(section));
}

std::optional<ContextSection> ContextEnvelope::take(const QString &id)
{
    const auto found = std::find_if(
        m_sections.cbegin(), m_sections.cend(), [&id](const ContextSection &section) { return section.id == id; });
    if (found == m_sections.cend())
        return std::nullopt;
    const qsizetype index = found - m_sections.cbegin();
    // Both lists lose the same index.
    m_sizes.remove(index);
    return m_sections.takeAt(index);
}

ContextCut ContextEnvelope::cut(std::optional<qint64> target) const
{
    const qsizetype count = m_sections.size();
    QList<qsizetype> order(count);
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps equal priorities in building order.
    std::stable_sort(order.begin(), order.end(),
        [this](qsizetype a, qsizetype b) { return m_sections[a].priority > m_sections[b].priority; });

    QList<bool> taken(count, false);
    qsizetype takenCount = 0;
    qint64 total = 0;
    for (const qsizetype index : std::as_const(order)) {
        const qint64 blockCost = cost(m_sizes[index]);
        // The fill is greedy, not a packing: a block that does not fit is skipped, and smaller
        // ones later may still enter. Protected blocks enter even past the target and add to the
        // total, so a target of 0 keeps only them. The header is not charged against the target.
        if (!m_sections[index].isProtected && target && total + blockCost > *target)
            continue;
        taken[index] = true;
        ++takenCount;
        total += blockCost;
    }

    ContextCut out;
    out.header = header(count - takenCount);
    out.size = utf8Size(out.header);
    out.kept.reserve(takenCount);
    // Kept blocks are listed in building order, not in priority order.
    for (qsizetype i = 0; i < count; ++i) {
        if (!taken[i])
            continue;
        if (!out.kept.isEmpty())
            out.size.singleBytes += separator.size();
        out.kept.append(i);
        out.size += m_sizes[i];
        if (m_sections[i].knowledgeID)
            out.knowledgeIDs.insert(*m_sections[i].knowledgeID);
    }
    return out;
}

ContextRendering ContextEnvelope::render(std::optional<qint64> target) const
{
    ContextCut cut = this->cut(target);
    // The reserve is an upper bound on the length of the joined text.
    qsizetype size = cut.header.size();
    for (const qsizetype index : std::as_const(cut.kept))
        size += m_sections[index].text.size() + separator.size();

    ContextRendering out;
    out.text.reserve(size);
    out.text += cut.header;
    bool first = true;
    for (const qsizetype index : std::as_const(cut.kept)) {
        if (!first)
            out.text += separator;
        first = false;
        out.text += m_sections[index].text;
    }
    out.knowledgeIDs = std::move(cut.knowledgeIDs);
    return out;
}

qint64 ContextEnvelope::estimate(std::optional<qint64> target) const
{
    // The estimate comes from the cut's computed size, so it matches render() without building the
    // text.
    return ContextTokens::estimate(cut(target).size);
}

} // namespace brivane
