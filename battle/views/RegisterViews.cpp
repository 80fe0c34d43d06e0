/*
 * Passes one component registry to each battle view class in turn, so that templates can create
 * these components by the names the classes register.
 */
#include "battle/views/RegisterViews.h"

#include "battle/views/HatView.h"
#include "battle/views/InteractorViews.h"
#include "battle/views/ItemView.h"
#include "battle/views/TankView.h"
#include "battle/views/Weapon.h"

namespace LevelObjects {

void RegisterItemViews(Oradun::Engine::ComponentRegistry& types) {
    ItemView::Register(types);
    TankView::Register(types);
    Weapon::Register(types);
    HatView::Register(types);
    InteractorView::Register(types);
}

}  // namespace LevelObjects
