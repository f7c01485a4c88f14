// Marks a template literal as a style sheet rather than text a person reads, so that the
// French typography check leaves its "!important" and ":has(" alone: css`body { … }`.
export function css(strings: TemplateStringsArray, ...values: unknown[]): string {
  return String.raw({ raw: strings }, ...values)
}
