#pragma once
#include <QString>

class QSqlDatabase;

// Registers casefold(text) on a SQLite connection: lower case for all of
// Unicode with the final sigma as the plain one, the same answer PostgreSQL
// gives for its casefold() function.
bool registerSqliteFunctions(QSqlDatabase &db, QString *error);
