import { defineConfig } from "vite";

// The shell serves the build from an embedded table under a strict content security
// policy: module scripts and one style sheet, nothing inline. Each language other than
// English is a script of its own ("lang-" and the dictionary's name), loaded on demand.
export default defineConfig({
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        chunkFileNames: (chunk) =>
          chunk.facadeModuleId?.includes("/i18n/dictionaries/") ? "assets/lang-[name]-[hash].js" : "assets/[name]-[hash].js",
      },
    },
  },
});
