/*
 * Draws two kinds of text row: one splits an item's text over two labels, the other puts the
 * chosen value beside it. Both fill the labels first, then run the inherited state and accessory
 * steps. The host may be null, and the host's colours are then left out.
 */
#include "SBCellDual.h"

#include "DictionaryZorvo.h"
#include "Label.h"

namespace {
void mainLabelLook(Label* label, ItemCellHost* host)
{
    if (host)
        label->setTextColor(host->bvTextColor());
    label->setMinimumFontSize(13);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setLineBreakMode(Label::LineBreakMode::MiddleTruncation);
}
}

SBCellBase* SBCellDual::produceCell() { return new SBCellDual(Style::Subtitle, cellIdentifier()); }

void SBCellDual::drawItem(const Dict& item, MenuListFields* list, ItemCellHost* host)
{
    mainLabelLook(textLabel(), host);
    if (host)
        detailTextLabel()->setTextColor(host->bvLightTextColor());
    const QString text = itemText(item);
    const QStringList lines = text.split(u'\n');
    // Splitting a null text still gives one empty line, so null is picked out here to reach the
    // label as null. Of three lines, the third is dropped.
    textLabel()->setText(text.isNull() ? QString() : lines.value(0));
    detailTextLabel()->setText(lines.size() > 1 ? lines.value(1) : QString());
    makeStatesForItem(item, list, host);
    configureAccessoryForItem(item, list, host);
}

SBCellBase* SBCellSelection::produceCell() { return new SBCellSelection(Style::Value1, cellIdentifier()); }

int SBCellSelection::choiceIndex(const Dict& item)
{
    const Value selected = item.value(QStringLiteral("selectedIndex"));
    // A string counts as a number if it starts, once trimmed, with a digit or a minus sign; other
    // strings read as 0.
    const bool hasInteger = selected.isNumber() || (selected.isString() && !selected.stringPtr()->trimmed().isEmpty() &&
                                                    (selected.stringPtr()->trimmed()[0].isDigit() || selected.stringPtr()->trimmed()[0] == u'-'));
    const int64_t value = hasInteger ? selected.toInt() : 0;
    // 3 gives position 2, while 1, 0 and -4 give 0.
    return value < 2 ? 0 : int(value - 1);
}

void SBCellSelection::drawItem(const Dict& item, MenuListFields* list, ItemCellHost* host)
{
    mainLabelLook(textLabel(), host);
    textLabel()->setText(itemText(item));
    const List choices = arrayForKey(item, QStringLiteral("choiceStrings"));
    QString detail;
    if (!choices.isNull() && !choices.isEmpty()) {
        const int index = choiceIndex(item);
        // A position past the end falls back to the first choice: with three choices,
        // selectedIndex 5 gives position 4 and shows choice 0.
        detail = textForm(index < choices.size() ? choices.at(index) : choices.at(0));
    }
    detailTextLabel()->setText(detail);
    if (host)
        detailTextLabel()->setTextColor(host->bvSelectionColor());
    makeStatesForItem(item, list, host);
    configureAccessoryForItem(item, list, host);
}

QString SBCellSelection::accessibilityLabel() const
{
    QString label = spokenText(const_cast<SBCellSelection*>(this)->dataset());
    const QString detail = const_cast<SBCellSelection*>(this)->detailTextLabel()->text();
    if (!detail.isEmpty())
        label = label + QStringLiteral(". ") + detail;
    // A non-empty index label is spoken first, as in "B. Title. Choice".
    if (auto* index = qobject_cast<Label*>(accessoryView()); index && !index->text().isEmpty())
        label = index->text() + QStringLiteral(". ") + label;
    return label;
}
