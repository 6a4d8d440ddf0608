// The stored notification preferences of the signed-in user.
import { backendClient } from "@/platform/backend";
import { PREFERENCES_ERROR, type PreferenceServices } from "./preferences";

const failed = (error: { message?: string } | null) => new Error(error?.message || PREFERENCES_ERROR);

export const LIVE_PREFERENCES: PreferenceServices = {
  async load({ accountId, userId }) {
    const { data, error } = await backendClient
      .from("notification_preferences")
      .select("type, channel, enabled")
      .eq("account_id", accountId)
      .eq("user_id", userId);
    if (error) throw failed(error);
    return (data ?? []) as { type: string; channel: string; enabled: boolean }[];
  },
  async save({ accountId, userId }, row) {
    const { error } = await backendClient
      .from("notification_preferences")
      .upsert({ account_id: accountId, user_id: userId, ...row }, { onConflict: "account_id,user_id,type,channel" });
    if (error) throw failed(error);
  },
};
