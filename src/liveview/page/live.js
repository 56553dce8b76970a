"use strict";
// The page's script: the live view's page replaces this placeholder.
