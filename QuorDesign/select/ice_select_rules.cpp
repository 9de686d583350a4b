/*
 * Derives what a drop-down select shows and reports from its option list and selected id. The free
 * functions hold the rules and keep no state; the model stores the inputs and calls them. Each
 * setter notes the old title and index, changes its input, and lets derive() emit signals for the
 * values that really differ. Picking only returns an id: the selection moves when the caller sets
 * selectedID.
 */
#include "QuorDesign/select/ice_select_rules.h"

#include "QuorDesign/tokens/ice_color.h"

#include <algorithm>

namespace quor::design {

namespace IceSelectRules {

QString title(const QList<IceSelectOption>& options, const QString& selectedID) {
  for (const auto& option : options) {
    if (option.id == selectedID) return option.title;
  }
  return options.isEmpty() ? QString() : options.front().title;
}

int selectedIndex(const QList<IceSelectOption>& options, const QString& selectedID) {
  for (qsizetype i = 0; i < options.size(); ++i) {
    if (options[i].id == selectedID) return int(i);
  }
  // An unknown id falls back to the first row, which matches the title shown by title().
  return 0;
}

QStringList titles(const QList<IceSelectOption>& options) {
  QStringList out;
  for (const auto& option : options) out << option.title;
  return out;
}

std::optional<QString> pick(const QList<IceSelectOption>& options, const QString& selectedID,
                            int index) {
  if (index < 0 || index >= options.size()) return std::nullopt;
  const QString& id = options[index].id;
  // Picking the current row again reports nothing, so callers see only real changes.
  if (id == selectedID) return std::nullopt;
  return id;
}

FaceColors faceColors(const FaceState& state) {
  const QColor field = colorFromHex(IceHex::field);
  const QColor tint = colorFromHex(IceHex::accentTint);
  const QColor line = colorFromHex(IceHex::line);
  // The order of these checks is the priority: disabled beats focus, and focus beats open and
  // hovered. A focused, open face gets the tint with the accent border of width 2, not the chip
  // border.
  if (!state.enabled) return {field, line, 1};
  if (state.focused) {
    return {state.hovered || state.open ? tint : field, colorFromHex(IceHex::accent), 2};
  }
  if (state.open) return {tint, colorFromHex(IceHex::chipBorder), 1};
  if (state.hovered) return {tint, line, 1};
  return {field, line, 1};
}

QList<IceSelectOption> optionsFromVariant(const QVariantList& options) {
  QList<IceSelectOption> out;
  out.reserve(options.size());
  for (const auto& value : options) {
    const QVariantMap map = value.toMap();
    out.append({map.value("id").toString(), map.value("title").toString()});
  }
  return out;
}

namespace {
// Case and accents folded: "Tiếng Việt" is found by "tieng viet", "Đức" by "duc".
QString folded(const QString& text) {
  QString out;
  const QString decomposed = text.normalized(QString::NormalizationForm_D);
  out.reserve(decomposed.size());
  for (const QChar c : decomposed) {
    // Form D has split each accented letter into a base letter and its marks, so dropping the
    // marks leaves the base.
    if (c.category() == QChar::Mark_NonSpacing) continue;
    // The stroked D has no decomposition, so it must be mapped by hand.
    if (c == u'\u0110' || c == u'\u0111') {
      out += u'd';
      continue;
    }
    out += c.toCaseFolded();
  }
  return out;
}
}  // namespace

int typeAhead(const QStringList& titles, const QString& typed, int current) {
  const QString wanted = folded(typed);
  const auto count = static_cast<int>(titles.size());
  if (wanted.isEmpty() || count == 0) return -1;
  // Compares folded text, so "Aa" also counts as one letter repeated.
  const bool repeated =
      std::all_of(wanted.begin(), wanted.end(), [&](QChar c) { return c == wanted.front(); });
  const int from = current < 0 || current >= count ? 0 : current;
  // One letter, or the same one again: the next title with it after the current one.
  const QString prefix = repeated ? QString(wanted.front()) : wanted;
  // With titles Alpha, Beta, Bravo and current row 1, "b" starts at row 2 and finds Bravo, while
  // "be" starts at row 1 and stays on Beta. The wrap reaches the current row last, so a sole match
  // is kept.
  const int start = repeated ? from + 1 : from;
  for (int step = 0; step < count; ++step) {
    const int row = (start + step) % count;
    if (folded(titles[row]).startsWith(prefix)) return row;
  }
  return -1;
}

}  // namespace IceSelectRules

void IceSelectModel::setOptions(const QVariantList& options) {
  // Title and index are computed from the inputs on demand, so the old values must be read before
  // the inputs are replaced.
  const QString oldTitle = title();
  const int oldIndex = selectedIndex();
  optionsVariant_ = options;
  options_ = IceSelectRules::optionsFromVariant(options);
  emit optionsChanged();
  derive(oldTitle, oldIndex);
}

void IceSelectModel::setSelectedID(const QString& id) {
  if (id == selectedID_) return;
  const QString oldTitle = title();
  const int oldIndex = selectedIndex();
  selectedID_ = id;
  emit selectedIDChanged();
  derive(oldTitle, oldIndex);
}

int IceSelectModel::selectedIndex() const {
  return options_.isEmpty() ? -1 : IceSelectRules::selectedIndex(options_, selectedID_);
}

// Call after the inputs have changed, with the values read before. Only a changed title list
// counts as a rebuild; a new id with the same titles leaves rebuilds_ alone.
void IceSelectModel::derive(const QString& oldTitle, int oldIndex) {
  const QStringList titles = IceSelectRules::titles(options_);
  if (titles != titles_) {
    titles_ = titles;
    ++rebuilds_;
    emit titlesChanged();
  }
  if (title() != oldTitle) emit titleChanged();
  if (selectedIndex() != oldIndex) emit selectedIndexChanged();
}

QVariant IceSelectModel::pick(int index) const {
  const auto id = IceSelectRules::pick(options_, selectedID_, index);
  return id ? QVariant(*id) : QVariant();
}

QVariantMap IceSelectModel::face(bool enabled, bool focused, bool hovered, bool open) const {
  const auto colors = IceSelectRules::faceColors({enabled, focused, hovered, open});
  return {{"background", colors.background},
          {"border", colors.border},
          {"borderWidth", colors.borderWidth}};
}

}  // namespace quor::design
