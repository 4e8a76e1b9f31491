#pragma once
// Finding a form's widgets by the object names the operator's form gives them, so tests
// reach a window or a part through what it shows rather than through its members.
#include <QObject>
#include <QStringList>
#include <QTableWidget>
#include <type_traits>

namespace GuiTest {

class WidgetLookup
{
public:
    explicit WidgetLookup(const QObject *root) : m_root(root) {}

    // Sets `widget` to the child called `name`, or notes the name as missing.
    template <typename T>
    void operator()(T *&widget, const char *name)
    {
        widget = m_root->findChild<std::remove_cv_t<T> *>(QString::fromLatin1(name));
        if (!widget)
            missing << QString::fromLatin1(name);
    }

    QStringList missing; // the names the root does not have

private:
    const QObject *m_root;
};

// The first cell of a table that shows `text`, row by row.
inline QTableWidgetItem *cellWithText(const QTableWidget *table, const QString &text)
{
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            if (table->item(r, c) && table->item(r, c)->text() == text)
                return table->item(r, c);
    return nullptr;
}

} // namespace GuiTest

// Inside a form's constructor: ZEFA_FIND(lookup, lineEdit_Othercall) finds the member of that
// name by the same object name.
#define ZEFA_FIND(lookup, name) lookup(name, #name)
