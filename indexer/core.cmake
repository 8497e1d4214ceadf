# (module build file; filled by its owner)
