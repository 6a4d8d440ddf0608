import type { AccountMember } from "../api/accountMembers";

const italianLower = (text: string) => text.toLocaleLowerCase("it");

/** Whether a text contains the trimmed query, ignoring case the Italian way; an empty query matches. */
export function matchesQuery(text: string, query: string): boolean {
  const needle = italianLower(query.trim());
  return needle === "" || italianLower(text).includes(needle);
}

export function matchingMembers(members: AccountMember[], query: string): AccountMember[] {
  return members.filter((member) =>
    matchesQuery([member.profile.full_name ?? "", member.profile.email].join(" "), query),
  );
}
