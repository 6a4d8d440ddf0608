/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";

export default defineConfig({
  plugins: [react(), tailwindcss()],
  resolve: {
    alias: { "@": fileURLToPath(new URL("./src", import.meta.url)) },
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    manifest: true,
    target: "es2022",
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "happy-dom",
    environmentOptions: { happyDOM: { url: "http://127.0.0.1:5173/" } },
    globalSetup: ["./src/test/globalSetup.ts"],
    setupFiles: ["./src/test/setup.ts"],
    // The page's backend client is made when its module loads; tests never reach this address.
    env: {
      VITE_PLINTHWICK_BACKEND_URL: "http://127.0.0.1:9",
      VITE_PLINTHWICK_PUBLISHABLE_KEY: "sb_publishable_unit-tests",
    },
    restoreMocks: true,
    // Component tests drive real user events; on a machine busy with parallel
    // builds a few of them need more than vitest's 5 s default.
    testTimeout: 20_000,
  },
});
