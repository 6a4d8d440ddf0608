-- Helpers that answer for any user stay with the policies' owner -------------
-- `is_approved` and `shares_account_with` take any user id: executable by the
-- API roles, they would tell a caller about users it does not know. The
-- agents migration granted them again, and the runner grants' insert policy
-- called `shares_account_with` as the caller. That policy now sees the
-- grantee through the member rows the caller may read, as the profiles
-- policy does; nothing the API roles run calls either helper any more.

alter policy desktop_run_grants_insert on public.desktop_run_grants
  with check (owner_id = auth.uid() and exists (
    select 1 from public.account_members theirs
    where theirs.user_id = desktop_run_grants.grantee_id
      and private.is_account_member(theirs.account_id)));

revoke execute on function private.is_approved(uuid), private.shares_account_with(uuid)
  from public, anon, authenticated;
