/** "provider/model" when both are set, else null. */
export function formatModelRef(choice: { provider?: string | null; model?: string | null }): string | null {
  const provider = choice.provider?.trim() ?? "";
  const model = choice.model?.trim() ?? "";
  return provider && model ? `${provider}/${model}` : null;
}
