-- Helpers the schema tests share, installed once into the test database.
-- Users are named: 'alice' is alice@test.local.
create schema tests;
grant usage on schema tests to public;

create function tests.uid(p_name text) returns uuid
language sql stable security definer
as $$ select id from auth.users where email = p_name || '@test.local' $$;

-- A new auth user; the sign-up trigger gives it its profile.
create function tests.new_user(p_name text, p_status text default 'approved') returns uuid
language plpgsql security definer
as $$
declare
  created uuid;
begin
  insert into auth.users (email, raw_user_meta_data)
  values (p_name || '@test.local', jsonb_build_object('full_name', initcap(p_name)))
  returning id into created;
  update public.profiles set status = p_status where id = created;
  return created;
end
$$;

-- An account owned by p_owner, with p_members as plain members.
create function tests.new_account(p_name text, p_owner text, variadic p_members text[] default '{}')
returns uuid
language plpgsql security definer
as $$
declare
  created uuid;
  member text;
begin
  insert into public.accounts (name, created_by) values (p_name, tests.uid(p_owner)) returning id into created;
  insert into public.account_members (account_id, user_id, role) values (created, tests.uid(p_owner), 'owner');
  update public.profiles set current_account_id = created where id = tests.uid(p_owner);
  foreach member in array p_members loop
    insert into public.account_members (account_id, user_id) values (created, tests.uid(member));
    update public.profiles set current_account_id = created where id = tests.uid(member);
  end loop;
  return created;
end
$$;

create function tests.account(p_name text) returns uuid
language sql stable security definer
as $$ select id from public.accounts where name = p_name $$;

-- Makes the rest of the transaction run as a REST request of that user.
create function tests.act_as(p_name text) returns void
language plpgsql
as $$
begin
  perform set_config('request.jwt.claims',
    jsonb_build_object('sub', tests.uid(p_name), 'role', 'authenticated')::text, true);
  perform set_config('role', 'authenticated', true);
end
$$;

-- Back to the operator connection.
create function tests.act_as_operator() returns void
language plpgsql
as $$
begin
  perform set_config('role', 'none', true);
  perform set_config('request.jwt.claims', '', true);
end
$$;

-- One refusal case: p_sql run as p_name must fail with that code and message.
create function tests.refused(p_name text, p_sql text, p_code text, p_message text, p_label text)
returns text
language plpgsql
as $$
declare
  result text;
begin
  perform tests.act_as(p_name);
  result := tap.throws_ok(p_sql, p_code, p_message, p_label);
  perform tests.act_as_operator();
  return result;
end
$$;

-- One allowed case: p_sql run as p_name must succeed.
create function tests.allowed(p_name text, p_sql text, p_label text) returns text
language plpgsql
as $$
declare
  result text;
begin
  perform tests.act_as(p_name);
  result := tap.lives_ok(p_sql, p_label);
  perform tests.act_as_operator();
  return result;
end
$$;

-- A scalar read as p_name (row-level security applies).
create function tests.read_as(p_name text, p_sql text) returns text
language plpgsql
as $$
declare
  result text;
begin
  perform tests.act_as(p_name);
  execute p_sql into result;
  perform tests.act_as_operator();
  return result;
end
$$;

-- What the server does to authorise a private realtime channel: a message
-- of the topic written as the service, then counted (join) and written
-- (broadcast, presence) as the caller.
create function tests.may_join_channel(p_user text, p_topic text) returns boolean
language plpgsql as $$
declare
  seen int;
begin
  perform set_config('realtime.topic', p_topic, true);
  insert into realtime.messages (topic, extension) values (p_topic, 'broadcast');
  perform tests.act_as(p_user);
  select count(*) into seen from realtime.messages where topic = p_topic;
  perform tests.act_as_operator();
  delete from realtime.messages;
  return seen > 0;
end
$$;

create function tests.may_write_channel(p_user text, p_topic text) returns boolean
language plpgsql as $$
begin
  perform set_config('realtime.topic', p_topic, true);
  perform tests.act_as(p_user);
  insert into realtime.messages (topic, extension) values (p_topic, 'broadcast');
  perform tests.act_as_operator();
  delete from realtime.messages;
  return true;
exception when insufficient_privilege then
  perform tests.act_as_operator();
  return false;
end
$$;
