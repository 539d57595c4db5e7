// The entry the program looks up in the trend window's module.
#include <QtGlobal>

#include "trend/trend_window.h"

extern "C" Q_DECL_EXPORT TrendView* ZeltrikMakeTrendView(FilePrompts prompts, TrendModel kept) {
    return new TrendWindow(std::move(prompts), std::move(kept));
}

// The program calls it through this type: a change to either breaks the build.
static_assert(std::is_same_v<decltype(&ZeltrikMakeTrendView), MakeTrendViewFunction>);
