// The user's office style: how the office floor is drawn for them.
import { backendClient } from "@/platform/backend";

export const OFFICE_STYLES = ["grid", "isometric"] as const;
export type OfficeStyle = (typeof OFFICE_STYLES)[number];
export const DEFAULT_OFFICE_STYLE: OfficeStyle = "isometric";
export const OFFICE_STYLE_CHANGED = "office-style-changed";

/** The stored style; a user without a row has the default, an unknown style is an error. */
export function officeStyleOf(row: { style?: unknown } | null): OfficeStyle {
  if (!row) return DEFAULT_OFFICE_STYLE;
  if (row.style === "grid" || row.style === "isometric") return row.style;
  throw new Error(`Unsupported office style: ${String(row.style)}`);
}

export async function readOfficeStyle(userId: string): Promise<OfficeStyle> {
  const { data, error } = await backendClient
    .from("user_office_preferences")
    .select("style")
    .eq("user_id", userId)
    .maybeSingle<{ style: string }>();
  if (error) throw new Error(error.message);
  return officeStyleOf(data);
}

export async function writeOfficeStyle(userId: string, style: OfficeStyle): Promise<OfficeStyle> {
  const { data, error } = await backendClient
    .from("user_office_preferences")
    .upsert({ user_id: userId, style }, { onConflict: "user_id" })
    .select("style")
    .single<{ style: string }>();
  if (error) throw new Error(error.message);
  if (data.style !== style) throw new Error("Office style was not saved");
  window.dispatchEvent(new CustomEvent(OFFICE_STYLE_CHANGED, { detail: { userId, style } }));
  return style;
}
