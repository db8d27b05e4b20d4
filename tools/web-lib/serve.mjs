// Serves a folder as static files on a loopback port and prints the address, as a web host
// would: compressed (brotli, or gzip, as the browser accepts), with an ETag that a repeat visit
// sends back to be answered "304 Not Modified" instead of fetching the file again.
// Usage: node tools/web-lib/serve.mjs FOLDER [PORT]   (port 0 or none: a free one)
import http from 'node:http';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {promisify} from 'node:util';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.txt': 'text/plain; charset=utf-8', '.png': 'image/png', '.jpg': 'image/jpeg',
  '.svg': 'image/svg+xml', '.md': 'text/plain; charset=utf-8', '': 'text/html; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};
// Pictures are compressed already.
const squeezable = (file) => !['.png', '.jpg'].includes(path.extname(file));
const brotli = promisify(zlib.brotliCompress), gzip = promisify(zlib.gzip);

// A file as it is sent: its bytes, their hash and its compressed forms, made once per version
// of the file (its size and change time).
const prepared = new Map();
async function prepare(file) {
  const stat = fs.statSync(file);
  const stamp = `${stat.size}-${stat.mtimeMs}`;
  const known = prepared.get(file);
  if (known && known.stamp === stamp) return known;
  const body = fs.readFileSync(file);
  const entry = {stamp, body, tag: crypto.createHash('sha256').update(body).digest('base64url').slice(0, 27), forms: {}};
  if (squeezable(file) && body.length > 256) {
    const [br, gz] = await Promise.all([
      brotli(body, {params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 9, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: body.length}}),
      gzip(body, {level: 9}),
    ]);
    entry.forms = {br, gzip: gz};
  }
  prepared.set(file, entry);
  return entry;
}

// The encoding to send of those the browser accepts ("br;q=1.0, gzip" and the like).
function encodingFor(accepted, forms) {
  const offered = new Set((accepted || '').split(',').map((e) => e.trim().split(';')[0]).filter((e) => e));
  return ['br', 'gzip'].find((e) => forms[e] && offered.has(e)) || null;
}

// Compresses every file of `folder` ahead, so that no first visit waits for it.
export async function prepareAll(folder) {
  for (const entry of fs.readdirSync(folder, {withFileTypes: true})) {
    const file = path.join(fs.realpathSync(folder), entry.name);
    if (entry.isDirectory()) await prepareAll(file);
    else if (entry.isFile()) await prepare(file);
  }
}

// `folder` may be changed later (`site.folder = ...`, after `prepareAll`): a new build served at
// the same address.
export async function serve(folder, port = 0) {
  await prepareAll(folder);
  // `sent`: the bytes of every answer so far, its head and its body, for whoever measures.
  const site = {folder, sent: 0};
  const send = (response, status, headers, body) => {
    response.writeHead(status, headers);
    site.sent += 17 + Object.entries(headers).reduce((n, [k, v]) => n + k.length + String(v).length + 4, 0) +
                 (body ? body.length : 0);
    response.end(body);
  };
  const server = http.createServer(async (request, response) => {
    let file;
    let root;
    try {
      root = fs.realpathSync(site.folder);
      const wanted = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
      file = path.join(root, path.normalize(wanted));
      if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
      file = fs.realpathSync(file);
    } catch {
      file = null;
    }
    // Nothing outside the folder, whatever the address says.
    if (!file || (file !== root && !file.startsWith(root + path.sep)) || request.method !== 'GET') {
      response.writeHead(404).end();
      return;
    }
    let entry;
    try {
      entry = await prepare(file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    const encoding = encodingFor(request.headers['accept-encoding'], entry.forms);
    const tag = `"${entry.tag}${encoding ? '-' + encoding : ''}"`;
    const headers = {'Cache-Control': 'no-cache', 'ETag': tag, 'Vary': 'Accept-Encoding'};
    const asked = (request.headers['if-none-match'] || '').split(',').map((t) => t.trim().replace(/^W\//, ''));
    if (asked.includes(tag)) {
      send(response, 304, headers);
      return;
    }
    const body = encoding ? entry.forms[encoding] : entry.body;
    if (encoding) headers['Content-Encoding'] = encoding;
    headers['Content-Type'] = types[path.extname(file)] || 'application/octet-stream';
    headers['Content-Length'] = body.length;
    send(response, 200, headers, body);
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => resolve({server, site, url: `http://127.0.0.1:${server.address().port}/`}));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const {url} = await serve(process.argv[2] || '.', Number(process.argv[3] || 0));
  console.log(`heelwell: the game is served at ${url}`);
}
