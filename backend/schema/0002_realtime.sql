-- Realtime: which tables stream their row changes, and the messages table
-- whose policies authorise private channels.
--
-- The server reads row changes through logical decoding with a temporary
-- slot of its own, as the login role.
alter role authenticator replication;

-- Tables join this publication in their own migrations; a subscription to a
-- table outside it is refused.
do $$
begin
  if not exists (select from pg_publication where pubname = 'supabase_realtime') then
    create publication supabase_realtime;
  end if;
end
$$;

create schema if not exists realtime;
grant usage on schema realtime to anon, authenticated, service_role;

-- No message is ever kept here: the server probes the policies inside a
-- transaction it rolls back. A select policy lets a caller join a private
-- channel, an insert policy lets it broadcast there.
create table realtime.messages (
  id bigint generated always as identity primary key,
  topic text not null,
  extension text not null check (extension in ('broadcast', 'presence')),
  event text,
  payload jsonb,
  private boolean not null default true,
  inserted_at timestamptz not null default now()
);
alter table realtime.messages enable row level security;
grant select, insert on realtime.messages to anon, authenticated, service_role;

-- The channel name (without "realtime:") being authorised, for policies.
create function realtime.topic() returns text
language sql stable
as $$ select nullif(current_setting('realtime.topic', true), '') $$;
grant execute on function realtime.topic() to anon, authenticated, service_role;
