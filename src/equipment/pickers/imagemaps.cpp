/*
 * Looks up the asset path for a weapon id or artifact set key by exact linear search; the first
 * matching entry wins.
 */
#include "imagemaps.h"

namespace {
template <std::size_t N>
std::optional<QString> find(const std::array<ImageMapEntry, N> &map, QStringView key)
{
    for (const ImageMapEntry &e : map)
        if (e.key == key)
            return e.image.toString();
    return std::nullopt;
}
} // namespace

std::optional<QString> weaponImage(QStringView weaponId)
{
    return find(WeaponImageMap, weaponId);
}

std::optional<QString> artifactSetImage(QStringView setKey)
{
    return find(ArtifactSetImageMap, setKey);
}
