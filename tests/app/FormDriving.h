#pragma once
// Driving the window's inputs as a user does: typing into an edit and leaving it with Enter, and
// picking an item of a list.

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace tillwise::testing {

// Focus, select all, type, Enter.
inline void TypeAndEnter(QWidget* input, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(input);
    ASSERT_NE(edit, nullptr);
    edit->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Picks the item whose data is `code`, as a click on it does.
inline void ChooseItem(QComboBox* box, int code) {
    const int index = box->findData(code);
    ASSERT_GE(index, 0) << "no item " << code;
    box->setFocus(Qt::MouseFocusReason);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// The item of a menu with the text; nothing when there is none.
inline QAction* MenuItem(const QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// The item of the popup menu's "Copy From" that takes scenario n (1..8).
inline QAction* CopyFromItem(const QMenu* popup, int scenario) {
    const QAction* copyFrom = MenuItem(popup, QStringLiteral("Copy From"));
    return copyFrom && copyFrom->menu() ? copyFrom->menu()->actions().value(scenario - 1) : nullptr;
}

} // namespace tillwise::testing
