/*
 * Keeps a borrowed pointer to the grid control; nothing here deletes it.
 */
#include "log/tab_grid.h"

void TabGrid::Attach(QTableWidget* grid)
{
    Grid = grid;
}

void TabGrid::Fill(int, int, int) {}
