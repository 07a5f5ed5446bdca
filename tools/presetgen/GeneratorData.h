#pragma once

#include <string>
#include <vector>

namespace quorvane::presetgen
{

// A name picked for a row that the fixed name list leaves open; position counts from 1 in the category.
struct ChosenName
{
    int position;
    std::string name;
};

// The names of one category: the fixed names in row order and the chosen names at their positions.
struct CategoryNames
{
    std::string category;
    std::vector<std::string> listed;
    std::vector<ChosenName> chosen;
};

// The 16 cube categories (rows 0-2471) in table order.
const std::vector<CategoryNames>& cubeCategoryNames();
// The 19 MORE FX categories (rows 2472-2699) in table order; their chosen names end each category.
const std::vector<CategoryNames>& moreFxCategoryNames();

// The nine vocal categories in the order of their first row.
const std::vector<std::string>& vocalCategoryNames();

// A single vocal-chain preset of rows 2700-2727; category indexes vocalCategoryNames().
struct VocalSingle
{
    std::string name;
    int category;
    std::string vox;
};

// A family of six vocal-chain presets: the Lead string and the category of all six.
struct VocalFamily
{
    std::string name;
    int category;
    std::string lead;
};

const std::vector<VocalSingle>& vocalSingles();
const std::vector<VocalFamily>& vocalFamilies();

// The five variants of a family's Lead, in row order: Verse, Hook Double, Adlib, Backing Stack, Dry Comp.
std::vector<std::string> vocalVariants(const std::string& lead);

} // namespace quorvane::presetgen
