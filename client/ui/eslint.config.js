// The interface's lint: the recommended rules of ESLint, typescript-eslint and the Vue plugin,
// and the layering of the pages: screens and components reach the core through the stores
// (src/stores/), never through an RPC module (src/api/) or the core client themselves. Their
// types may still be imported, since a type import leaves nothing in the built page.
import js from '@eslint/js'
import pluginVue from 'eslint-plugin-vue'
import tseslint from 'typescript-eslint'

const LAYERING_MESSAGE =
  'Screens and components go through a store (src/stores/); only stores call the RPC modules and the core client.'

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**', 'public/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  ...pluginVue.configs['flat/essential'],
  {
    files: ['**/*.vue'],
    languageOptions: { parserOptions: { parser: tseslint.parser } },
  },
  // TypeScript already checks every name (vue-tsc covers the .vue files).
  { files: ['**/*.{ts,vue}'], rules: { 'no-undef': 'off' } },
  {
    // The offline shell's service worker: the build declares the three constants above it.
    files: ['build/shellWorker.js'],
    languageOptions: {
      globals: {
        self: 'readonly',
        caches: 'readonly',
        fetch: 'readonly',
        Request: 'readonly',
        Response: 'readonly',
        URL: 'readonly',
        SHELL_CACHE_PREFIX: 'readonly',
        CACHE_NAME: 'readonly',
        PRECACHE: 'readonly',
      },
    },
  },
  {
    files: ['src/screens/**/*.{ts,vue}', 'src/components/**/*.{ts,vue}'],
    ignores: ['**/*.test.ts'],
    rules: {
      '@typescript-eslint/no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              group: ['@/api', '@/api/*', '**/api/*', '**/api'],
              allowTypeImports: true,
              message: LAYERING_MESSAGE,
            },
            {
              group: ['@/core/client', '**/core/client'],
              allowTypeImports: true,
              message: LAYERING_MESSAGE,
            },
          ],
        },
      ],
    },
  },
)
