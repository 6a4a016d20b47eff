// Lint of the page's script and of the JavaScript around it: eslint's recommended rules.
// Run by scripts/check-style.sh (CI) or alone: npx eslint
import js from "@eslint/js";
import globals from "globals";
import pageScript from "./scripts/eslint-page-script.mjs";

export default [
    { ignores: [".deps/", "node_modules/", "build*/", "test-artifacts/"] },
    {
        // The page's script, taken out of webui/index.html by scripts/eslint-page-script.mjs.
        files: ["webui/index.html"],
        plugins: { page: pageScript },
        processor: "page/script",
    },
    {
        files: ["webui/index.html/*.js"],
        ...js.configs.recommended,
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: "script",
            globals: { ...globals.browser },
        },
    },
    {
        // The page tests and benchmarks run in node and hand functions to the browser
        // (page.evaluate), so both sets of globals are known.
        files: ["tests/page/**/*.mjs", "benchmarks/**/*.mjs", "scripts/**/*.mjs", "eslint.config.mjs"],
        ...js.configs.recommended,
        languageOptions: {
            ecmaVersion: 2024,
            sourceType: "module",
            globals: { ...globals.node, ...globals.browser },
        },
    },
    {
        // Leaving a member out of a copy with { unwanted, ...rest } is not an unused variable.
        rules: { "no-unused-vars": ["error", { ignoreRestSiblings: true }] },
    },
];
