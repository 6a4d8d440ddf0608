-- Who of an account is online: the private realtime channel
-- "account-presence:<account id>", joined and tracked on by the account's
-- members only.
create function private.is_account_presence_member(p_topic text) returns boolean
language plpgsql stable security definer set search_path = ''
as $$
begin
  if p_topic is null
     or p_topic !~ '^account-presence:[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$' then
    return false;
  end if;
  return private.is_account_member(substr(p_topic, 18)::uuid);
end;
$$;

revoke execute on function private.is_account_presence_member(text) from public, anon;
grant execute on function private.is_account_presence_member(text) to authenticated;

create policy account_presence_join on realtime.messages for select to authenticated
  using (topic = realtime.topic() and private.is_account_presence_member(realtime.topic()));
create policy account_presence_track on realtime.messages for insert to authenticated
  with check (topic = realtime.topic() and private.is_account_presence_member(realtime.topic()));
