#pragma once
// A resizable dialog for the layout tests: opens the engine's protected
// operations and lets a test register its areas at initialisation.
#include "tessel/layout/ProResize.h"

#include <QCoreApplication>
#include <QWidget>
#include <functional>

namespace layout_test {

class ProbeDialog : public CProResize {
public:
    using CProResize::CProResize;
    using CProResizeBase::ActivateResize;
    using CProResizeBase::AddArea;
    using CProResizeBase::AddMinimum;
    using CProResizeBase::DelArea;
    using CProResizeBase::DoMove;
    using CProResizeBase::DoSize;
    using CProResizeBase::DoSizing;
    using CProResizeBase::DoTimer;
    using CProResizeBase::GetBeg;
    using CProResizeBase::GetMin;
    using CProResizeBase::GetOld;
    using CProResizeBase::GetRect;
    using CProResizeBase::Recalculate;

    // The window system's placement right after opening is undone once; a
    // test that moves the window itself spends that first move before.
    void SpendFirstMove()
    {
        const tessel::Rect r = GetRect();
        DoMove(r.left + 1, r.top);
    }

    std::function<void(ProbeDialog&)> onInit;

protected:
    bool OnInitDialog() override
    {
        CProResize::OnInitDialog();
        if (onInit) onInit(*this);
        return true;
    }
};

// A plain child with a control identifier.
inline QWidget* AddChild(QWidget* parent, int id, const QRect& r)
{
    auto* w = new QWidget(parent);
    tessel::SetControlId(w, id);
    w->setGeometry(r);
    return w;
}

inline void Settle()
{
    QCoreApplication::processEvents();
}

} // namespace layout_test
