import { defineConfig } from 'vite';

// The page is served at "/" by both fronts (the desktop's own scheme and the loopback HTTP
// server), so every address in the build is relative: the same files work under either origin.
export default defineConfig({
  base: './',
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  // Dictionaries become JSON.parse of one string: smaller and faster to load than an object literal.
  json: { stringify: true, namedExports: false },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    target: 'es2022',
    // No inline asset may end up in the HTML (the policy forbids inline scripts), and a small
    // picture inlined as data: would hide a file from the embedded table.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
  },
});
