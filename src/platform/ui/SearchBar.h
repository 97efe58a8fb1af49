// SearchBar: one line of search text behind a magnifier, with an optional
// Cancel button at its right and an optional row of scope buttons under it,
// on a bar of its tint; small enough to be a screen's title view in a
// navigation bar. The keyboard's return key reads Search and keeps the
// keyboard; the delegate hears every change of the text, the Search key,
// Cancel and the chosen scope.
#pragma once

#include "SearchBarDelegate.h"
#include "TextField.h"
#include "View.h"
#include "Weak.h"

#include <QList>
#include <QStringList>

class Button;

class SearchBar : public View, private TextFieldDelegate {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 44;
    static constexpr qreal kFieldHeight = 31;

    explicit SearchBar(const Rect& frame = Rect());
    ~SearchBar() override;

    QString text() const;
    void setText(const QString& text);
    QString placeholder() const;
    void setPlaceholder(const QString& placeholder);
    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor& color);

    bool showsCancelButton() const { return showsCancel_; }
    void setShowsCancelButton(bool shows);
    QStringList scopeButtonTitles() const { return scopeTitles_; }
    void setScopeButtonTitles(const QStringList& titles);
    int selectedScopeButtonIndex() const { return selectedScope_; }
    void setSelectedScopeButtonIndex(int index);
    bool showsScopeBar() const { return showsScope_; }
    void setShowsScopeBar(bool shows);

    TextField::Autocorrection autocorrectionType() const;
    void setAutocorrectionType(TextField::Autocorrection type);
    TextField::Autocapitalization autocapitalizationType() const;
    void setAutocapitalizationType(TextField::Autocapitalization type);
    TextField::KeyboardAppearance keyboardAppearance() const;
    void setKeyboardAppearance(TextField::KeyboardAppearance appearance);

    SearchBarDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(SearchBarDelegate* delegate) { delegate_.reset(delegate); }

    // The parts, as a user reaches them.
    TextField* textField() const { return field_; }
    Button* cancelButton() const { return cancel_; }
    QList<Button*> scopeButtons() const { return scopes_; }

    // Editing is the field's: the bar holds the keyboard while its field does.
    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isEditing() const;

    // The height the bar needs: one row, two with the scope bar.
    Size sizeThatFits(const Size& size) const override;
    void layoutSubviews() override;
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    // TextFieldDelegate, for the bar's own field.
    bool textFieldShouldBeginEditing(TextField*) override;
    void textFieldDidBeginEditing(TextField*) override;
    bool textFieldShouldEndEditing(TextField*) override;
    void textFieldDidEndEditing(TextField*) override;
    bool textFieldShouldReturn(TextField*) override;

    void rebuildScopes();
    Rect fieldBox() const;  // the white rounded box the magnifier and the field sit in

    TextField* field_ = nullptr;
    Button* cancel_ = nullptr;
    QList<Button*> scopes_;
    QStringList scopeTitles_;
    int selectedScope_ = 0;
    bool showsScope_ = false;
    bool showsCancel_ = false;
    QColor tint_;
    Weak<SearchBarDelegate> delegate_;
};
