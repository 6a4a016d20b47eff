// An eslint processor that lints the script inside webui/index.html: it hands eslint the text
// of each inline <script> element, with the lines before it left blank so that reported line
// and column numbers are those of index.html. A page without any inline script is an error,
// so a changed page cannot quietly drop out of the lint.
const scriptElement = /<script(\s[^>]*)?>([\s\S]*?)<\/script\s*>/gi;

function blankLinesBefore(text, index) {
    return "\n".repeat(text.slice(0, index).split("\n").length - 1);
}

const script = {
    meta: { name: "page-script" },
    preprocess(text) {
        const blocks = [];

        for (const match of text.matchAll(scriptElement)) {
            const attributes = match[1] ?? "";
            if (/\bsrc\s*=/i.test(attributes))
                continue;

            const start = match.index + match[0].indexOf(">") + 1;
            const leading = blankLinesBefore(text, start);
            // The first line of the script starts mid-line after <script>; keep its columns.
            const column = start - (text.lastIndexOf("\n", start - 1) + 1);
            blocks.push({ text: leading + " ".repeat(column) + match[2], filename: `${blocks.length}.js` });
        }

        if (blocks.length === 0)
            throw new Error("no inline <script> element found in the page");

        return blocks;
    },
    postprocess(messages) {
        return messages.flat();
    },
    supportsAutofix: false,
};

export default { meta: { name: "page-script" }, processors: { script } };
