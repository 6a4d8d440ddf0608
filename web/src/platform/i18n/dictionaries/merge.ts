type Namespaces = Record<string, object>;

/** The base dictionary with a feature's texts added, namespace by namespace. */
export function withNamespaceTexts<Base extends Namespaces, Added extends Namespaces>(
  base: Base,
  added: Added,
): Base & Added {
  const merged: Namespaces = { ...base };
  for (const [name, texts] of Object.entries(added)) merged[name] = { ...(merged[name] ?? {}), ...texts };
  return merged as Base & Added;
}
