const SLUG_LIMIT = 64;
const SLUG_FORM = /^[a-z0-9]+(?:-[a-z0-9]+)*$/;

function cut(slug: string): string {
  return slug.slice(0, SLUG_LIMIT).replace(/-+$/, "");
}

/** A server's slug from its name: plain letters and digits in hyphen-separated groups, else "mcp". */
export function mcpSlugOf(name: string): string {
  const slug = cut(
    name
      .normalize("NFKD")
      .replace(/\p{M}/gu, "")
      .toLowerCase()
      .replace(/[^a-z0-9]+/g, "-")
      .replace(/^-+|-+$/g, ""),
  );
  return slug.length >= 2 && SLUG_FORM.test(slug) ? slug : "mcp";
}

/** The slug itself when free, else the first free of slug-2 … slug-99, else slug-x. */
export function uniqueMcpSlug(name: string, taken: Iterable<string>): string {
  const used = new Set(taken);
  const slug = mcpSlugOf(name);
  if (!used.has(slug)) return slug;
  for (let number = 2; number <= 99; number += 1) {
    const candidate = cut(`${slug.slice(0, SLUG_LIMIT - String(number).length - 1)}-${number}`);
    if (candidate.length >= 2 && !used.has(candidate)) return candidate;
  }
  return `${slug}-x`.slice(0, SLUG_LIMIT);
}
