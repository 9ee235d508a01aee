// Constant game data, one table row per line.
#include "core/data/roster.h"

// The position is the theme id: characterForTheme indexes this array and themeForCharacter returns
// the position it finds. Since the id is what gets stored, moving or inserting an entry would make
// stored ids name other characters; adding after the last one keeps them valid.
const std::array<QStringView, 18> ThemeCharacterMap{
    u"ganyu",
    u"yoimiya",
    u"ayaka",
    u"raiden",
    u"hutao",
    u"eula",
    u"itto",
    u"xiao",
    u"zhongli",
    u"yae",
    u"ayato",
    u"xingqiu",
    u"xiangling",
    u"yelan",
    u"tartaglia",
    u"kokomi",
    u"tighnari",
    u"diy",
};

// The number in each row must equal the key's position in ThemeCharacterMap, not the row's own
// position: "eula" is the fifth row but carries 5, and "hutao" the sixth carries 4. Nothing here
// checks this. Several neighbouring fields share the type QStringView, so two swapped texts in a
// row would still compile.
const std::array<RosterEntry, 18> CharacterRoster{{
    {u"ganyu", u"images/ganyu.png", u"images/2021010519290354247.png", u"cryo", u"bow", 0, u"Ganyu", 40, Swatch::Blue},
    {u"yoimiya", u"images/yoimiya.png", u"images/yoimiyalarge.png", u"pyro", u"bow", 1, u"Yoimiya", 60, Swatch::Red},
    {u"ayaka", u"images/ayaka.png", u"images/ayakalarge.png", u"cryo", u"sword", 2, u"Kamisato Ayaka", 80, Swatch::Blue},
    {u"raiden", u"images/raiden.png", u"images/Character_Raiden_Shogun_Portrait.png", u"electro", u"polearm", 3, u"Raiden Shogun", 90, Swatch::Purple},
    {u"eula", u"images/eula.png", u"images/2021051011361876265.png", u"cryo", u"claymore", 5, u"Eula", 80, Swatch::Blue},
    {u"hutao", u"images/hutao.png", u"images/2021022415001674243.png", u"pyro", u"polearm", 4, u"Hu Tao", 60, Swatch::Red},
    {u"itto", u"images/itto.png", u"images/Arataki-Itto-Splash-Art.png", u"geo", u"claymore", 6, u"Arataki Itto", 70, Swatch::Brown},
    {u"xiao", u"images/xiao.png", u"images/2021012215472837805.png", u"anemo", u"polearm", 7, u"Xiao", 70, Swatch::Green},
    {u"zhongli", u"images/zhongli.png", u"images/2020112310525611957.png", u"geo", u"polearm", 8, u"Zhongli", 40, Swatch::Brown},
    {u"yae", u"images/yaemiko.png", u"images/yaemiko_splash.png", u"electro", u"catalyst", 9, u"Yae Miko", 90, Swatch::Purple},
    {u"ayato", u"images/ayato.png", u"images/ayato_gacha_splash.png", u"hydro", u"sword", 10, u"Kamisato Ayato", 80, Swatch::Indigo},
    {u"xingqiu", u"images/xingqiu.png", u"images/xingqiu_splash.png", u"hydro", u"sword", 11, u"Xingqiu", 80, Swatch::Indigo},
    {u"xiangling", u"images/xiangling.png", u"images/xiangling_splash.png", u"pyro", u"polearm", 12, u"Xiangling", 80, Swatch::Red},
    {u"yelan", u"images/yelan.png", u"images/yelan_splash.png", u"hydro", u"bow", 13, u"Yelan", 70, Swatch::Indigo},
    {u"tartaglia", u"images/tartaglia.png", u"images/tartaglia_gacha_splash.png", u"hydro", u"bow", 14, u"Tartaglia", 70, Swatch::Indigo},
    {u"kokomi", u"images/kokomi.png", u"images/kokomi_gacha_splash.png", u"hydro", u"catalyst", 15, u"Sangonomiya Kokomi", 70, Swatch::Indigo},
    {u"tighnari", u"images/tighnari.png", u"images/tighnari_gacha_splash.png", u"dendro", u"bow", 16, u"Tighnari", 40, Swatch::LightGreen},
    {u"diy", u"images/diy.png", u"images/diysplash.png", u"diy", u"diy", 17, u"Custom Character", 0, Swatch::Grey},
}};

// Searched by key, so the order is free. It has eight entries like ElementColorMap but not the
// same keys: "diy" is here, so the custom character's element finds a picture, and "physical" is
// not.
const std::array<ElementIcon, 8> ElementIconMap{{
    {u"cryo", u"images/2020060220525531988.png"},
    {u"pyro", u"images/2020031618522830538.png"},
    {u"electro", u"images/2020082817414588799.png"},
    {u"geo", u"images/2020030519415152701.png"},
    {u"anemo", u"images/2020022017252827007.png"},
    {u"hydro", u"images/2020032418103378010.png"},
    {u"dendro", u"images/Element_Dendro.png"},
    {u"diy", u"images/diy.png"},
}};

// These swatches are separate from the roster's accent colours and differ for some elements: cryo
// is LightBlue here but Blue in the roster, hydro Blue against Indigo, geo Yellow against Brown.
// Changing one table leaves the other as it was.
const std::array<ElementColor, 8> ElementColorMap{{
    {u"cryo", Swatch::LightBlue},
    {u"pyro", Swatch::Red},
    {u"electro", Swatch::Purple},
    {u"geo", Swatch::Yellow},
    {u"anemo", Swatch::Green},
    {u"hydro", Swatch::Blue},
    {u"dendro", Swatch::LightGreen},
    {u"physical", Swatch::Grey},
}};
