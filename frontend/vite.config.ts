import { defineConfig } from "vite";

// The shell serves the build from an embedded table under a strict content security
// policy: one module script and one style sheet, nothing inline.
export default defineConfig({
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
});
