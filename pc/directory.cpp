/*
 * Linear, case-sensitive searches over one vector keep names unique and in the order first
 * published.
 */
#include "pc/directory.h"

namespace pc {

void Directory::publish(Field field) {
    for (Field& f : fields_)
        if (f.name == field.name) {
            f = std::move(field);
            return;
        }
    // Growth may reallocate, invalidating pointers that find returned earlier.
    fields_.push_back(std::move(field));
}

const Field* Directory::find(std::string_view name) const {
    for (const Field& f : fields_)
        if (f.name == name) return &f;
    return nullptr;
}

}  // namespace pc
